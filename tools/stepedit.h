#pragma once

// Edits to a lesson source's steps that keep the later steps in line, since each step file is
// the learner's whole program after it: a change made to one step carried into every later step
// by a three-way merge (propagate), a new step after a given one (insert), and a step taken out
// together with its change (remove). Each is worked out first as a plan, which a dry run prints
// and a real run carries out; nothing is written when a step conflicts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// A step's program as a file holds it, and as text to merge: UTF-8 without a byte order mark,
// with LF line ends; written back in the file's own form.
struct CStepText
{
    QByteArray text; // UTF-8, LF
    bool byteOrderMark = false;
    bool crlf = false;

    static CStepText FromFile(const QByteArray &bytes);
    QByteArray ToFile(const QByteArray &merged) const;
};

// The change from `before` to `after` carried into `later`, a program that was made from
// `before` (all UTF-8 with LF line ends). Where the merge finds both sides changing lines next
// to each other, and one side only adds lines around lines the other changes, the addition is
// kept around the change; any other overlap is a conflict.
struct CCarryResult
{
    bool clean = false;
    QByteArray text;      // the merged program when clean
    int conflictLine = 0; // where the first conflict starts in `later`, 1-based
    QByteArray mine;      // the conflict's lines: in `later`,
    QByteArray base;      // in `before`,
    QByteArray theirs;    // and in `after`
    bool failed = false;  // the merge itself could not run
};
CCarryResult CarryChange(const QByteArray &before, const QByteArray &after,
                         const QByteArray &later);

class CStepPlan
{
public:
    struct Change
    {
        enum Kind { write, rename, remove };
        Kind kind = write;
        QString path;     // relative to the source folder
        QString target;   // for rename
        QByteArray bytes; // for write
    };
    std::vector<Change> changes; // in the order to carry them out
    QStringList report;          // what the plan does, one line each, diffs below them
    QString conflict;            // set when the plan stops at a conflict; `changes` is empty
    // The step numbers before the edit -> after it (a removed step maps to 0), for the record.
    std::map<int, int> renumbered;
};

class CStepSource
{
public:
    struct StepFile
    {
        int number = 0;
        QString name; // "02.html"
        QByteArray bytes;
    };

    // Reads steps/, pages/ and lesson.json of the source folder `dir` (absolute), regular files
    // only; false with a message.
    bool Read(const QString &dir, QString *error);

    const std::map<int, StepFile> &Steps() const { return m_steps; }
    const std::map<int, QString> &Pages() const { return m_pages; }
    const QString &FolderName() const { return m_folder; }

    // The change from `before` to step `number`'s program as it is now, carried into every
    // later step.
    CStepPlan Propagate(int number, const QByteArray &before) const;
    // A new step after step `after` (0: before the first): a copy of that step's program, with a
    // page to write; later steps and pages are renumbered.
    CStepPlan Insert(int after) const;
    // Step `number` and its page go; unless `keepChange`, its change is also taken out of every
    // later step, as if it had never been made.
    CStepPlan Remove(int number, bool keepChange) const;

    // Carries out a plan; false with a message, naming what was done before the failure.
    bool Apply(const CStepPlan &plan, QString *error) const;

private:
    // The carried change through steps after `from`: before/after are the old and new program
    // of the step before each of them. `labels` name those two in a conflict's report.
    bool carry(int from, QByteArray before, QByteArray after, const QString &what,
               const std::pair<QString, QString> &labels, CStepPlan &plan) const;
    void renumber(int first, int shift, CStepPlan &plan) const;
    // lesson.json's "replace" after the plan: renumbered with the steps, and its lines moved with
    // the programs they count in (`inserted`: the new step's number, or 0).
    void updateSettings(CStepPlan &plan, int inserted) const;

    QString m_dir;
    std::map<int, StepFile> m_steps;
    std::map<int, QString> m_pages; // number -> name in pages/
    QString m_settings;             // lesson.json as text
    QString m_folder;
};

// "07.html" renumbered as step 8: "08.html", keeping the digits' width and the extension.
QString RenumberedName(const QString &name, int number);
