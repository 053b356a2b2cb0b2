#pragma once

// What check and build found, each finding with the step it concerns, so that a report lists
// every fault of a lesson once, grouped by step, as text for people and as JSON for editors and
// continuous integration.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

struct CFinding
{
    int step = 0; // the page as 「ステップ N」 and bolto --step count it, from 1; 0: the lesson
    QString where;     // how the text report names the place: "ステップ 3 / 9 (steps/03.html)"
    QString file;      // the file to open for it, empty when there is none
    int line = 0;      // 1-based; 0 when the finding has no line
    int column = 0;    // 1-based; 0 when it has no column
    QString code;      // a fixed name for the kind of fault, such as "cp932-character"
    QString message;   // what is wrong and what to do; a diff may follow on later lines
    bool note = false; // worth knowing, but no fault: it fails neither check nor build
};

class CFindings
{
public:
    // Findings of one code beyond this many are counted, not kept: a lesson with a fault on
    // every one of its 100,000 pages gives a readable report in bounded memory.
    static constexpr int kPerCode = 100;

    void Add(CFinding finding);
    // Every finding of `other`, its places prefixed: `wherePrefix` before `where` and
    // `filePrefix` before a relative `file`.
    void AddAll(const CFindings &other, const QString &wherePrefix = {},
                const QString &filePrefix = {});

    bool IsEmpty() const { return m_counts.empty(); }
    // Whether anything but notes was found.
    bool HasFaults() const { return m_faults > 0; }
    // Whether a finding of `code` was made.
    bool Has(const QString &code) const { return m_counts.count(code) > 0; }

    // The findings in step order, the lesson's own first; within a step in the order found.
    std::vector<CFinding> Sorted() const;
    // One line per finding ("where: line L, column C: message"), then one per code whose
    // findings were too many to list.
    QStringList TextLines() const;
    // `extra` with "findings": [{"step", "file", "line", "column", "code", "message",
    // "severity": "error" | "note"}, ...] and,
    // when some were too many to list, "leftOut": {"<code>": <how many>}.
    QByteArray Json(QJsonObject extra) const;

private:
    std::vector<CFinding> m_findings;
    std::map<QString, int> m_counts;
    std::map<QString, int> m_dropped;
    int m_faults = 0;
};
