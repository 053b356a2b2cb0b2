#pragma once

// What a build writes into its output folder OUT: the lesson file OUT/<name>.blsh, the lesson
// folder OUT/<folder>/ with its pages in html/ and the lesson's own files, and its own notes in
// OUT/<name>.build/: `files`, the files it wrote (so that the next build removes those it no
// longer makes, and nothing else), and `steps/`, the step programs as built (for propagate).
// The output folder of a source from anyone may hold anything: every file is written as a new
// file in folders opened without following a link (safefile.h).

#include "safefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>

class CBuildOutput
{
public:
    // `out` is the output folder; `name` the lesson file's name without .blsh; `lessonFolder` the
    // lesson folder's path below OUT.
    CBuildOutput(CFolder out, const QString &name, const QString &lessonFolder);

    // Writes `bytes` as OUT/`relative`, making the folders on the way; false with a message.
    bool Write(const QString &relative, const QByteArray &bytes, QString *error);
    // Copies the regular files below `files` into the lesson folder; links, pipes and devices
    // are skipped and named in `skipped`.
    bool CopyLessonFiles(const CFolder &files, QStringList &skipped, QString *error);
    // Removes the regular files the last build made that this one did not, and keeps the list
    // of this one's. Without a list (a folder built before lists were kept), pages numbered
    // beyond this build's last are removed.
    bool Finish(int pages, QString *error);

    const CFolder &Folder() const { return m_out; }
    QString NotesFolder() const { return m_name + ".build"; }

private:
    CFolder folderFor(const QString &relative, QString *error);

    CFolder m_out;
    QString m_name;
    QString m_lessonFolder;
    std::set<QString> m_written;
};

// The step programs a build was made from, as the files were (OUT/<name>.build/steps/), and the
// rule that keeps a change waiting to be carried into the later steps.
class CStepRecord
{
public:
    // Reads the record; an output folder never built leaves it empty.
    void Load(const CFolder &out, const QString &name);
    bool IsEmpty() const { return m_programs.empty(); }
    bool Has(int number) const { return m_programs.count(number) > 0; }
    const QByteArray &Program(int number) const { return m_programs.at(number); }

    // Steps changed since the record while the step after them was not: a change made to an
    // earlier step that has not reached the later ones. `current` holds the steps as they are,
    // by number.
    std::set<int> Pending(const std::map<int, QByteArray> &current) const;

    // Records `current` (file names in `names`), except that a pending step keeps its record,
    // so a build after the edit (build --watch) does not forget the change before propagate has
    // carried it on. `keepPending` false records every step as it is.
    bool Save(const CFolder &out, const QString &name, const std::map<int, QByteArray> &current,
              const std::map<int, QString> &names, bool keepPending, QString *error) const;

private:
    std::map<int, QByteArray> m_programs;
};

class CFindings;
class CSourceFolder;

// The step files of a source as their bytes are now, by number, with their names.
void ReadStepFiles(const CSourceFolder &source, std::map<int, QByteArray> &programs,
                   std::map<int, QString> &names);

// A note for every step changed since the build recorded in `out` while the step after it was
// not, naming the propagate command that carries the change on (`command` is how to call it
// for this source, without the step's number).
void AddPendingNotes(const CFolder &out, const CSourceFolder &source, const QString &command,
                     CFindings &findings);
