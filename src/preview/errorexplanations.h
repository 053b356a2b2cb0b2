#pragma once

// Short explanations of the web engine's console messages, in the learner's own terms. The table
// is data: a list of rules, each a regular expression for the message and, where the cause shows
// in the learner's program, one for the message's line and one for the whole program. The first
// rule whose expressions all match gives the explanation.
//
//   {"rules": [{"message": "Cannot set properties of null \\((?:setting) '([^']*)'\\)",
//               "line": "getElementById\\(\\s*[\"']([^\"']*)[\"']",
//               "text": "id が \"{l1}\" の要素が見つかりません。"}]}
//
// In "line" and "program", {m1}..{m9} stand for the message's captures and {l1}..{l9} for the
// line's, each matched literally; in "text" they, the program's captures {p1}..{p9} and {file}
// (the file the message came from) are put in as they are.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class CErrorExplanations
{
public:
    // Reads a table; a rule that cannot be used is left out and described in `faults`.
    static CErrorExplanations FromJson(const QByteArray &json, QStringList *faults = nullptr);

    // The explanation of `message`, or an empty text when no rule knows it. `program` is the
    // learner's program and `line` the one-based line the message names (0: none); `file` the
    // file it came from when that is not the program.
    QString Explain(const QString &message, QStringView program, int line,
                    const QString &file = QString()) const;

    qsizetype RuleCount() const { return m_rules.size(); }

private:
    struct Rule
    {
        QRegularExpression message;
        QString line;    // a pattern with {m*} left to fill in
        QString program; // a pattern with {m*} and {l*} left to fill in
        QString text;
    };
    QList<Rule> m_rules;
};
