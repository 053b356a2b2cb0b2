/*
 * Writes a build's output below one output folder and keeps the build's own notes there. Each
 * successful Write and each file CopyLessonFiles copies adds its path to m_written, and Finish,
 * called after them, removes what the previous build listed but this one did not make, then
 * replaces the list with this set. CStepRecord loads the step programs recorded by the last build,
 * Pending compares them with the current ones read by ReadStepFiles, and Save records them again;
 * AddPendingNotes turns the pending steps into findings.
 */
#include "buildoutput.h"

#include "findings.h"
#include "platform/pathbytes.h"
#include "sourcefolder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace {
QString systemMessage(int error)
{
    // An error of 0 is reported with EIO's text rather than the text for success.
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

QString parentOf(const QString &relative)
{
    // For "a/b/c.html" this gives "a/b"; a bare name gives an empty string.
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? QString() : relative.left(slash);
}

QString nameOf(const QString &relative)
{
    // With no slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return relative.mid(relative.lastIndexOf('/') + 1);
}
} // namespace

CBuildOutput::CBuildOutput(CFolder out, const QString &name, const QString &lessonFolder)
    : m_out(std::move(out)), m_name(name), m_lessonFolder(lessonFolder)
{
}

CFolder CBuildOutput::folderFor(const QString &relative, QString *error)
{
    int err = 0;
    // Missing folders on the way are created; on failure only *error is set and the closed folder
    // is returned, so callers must test IsOpen.
    CFolder folder = m_out.Child(parentOf(relative), true, &err);
    if (!folder.IsOpen())
        *error =
            QString("%1: cannot open the folder: %2").arg(parentOf(relative), FolderErrorText(err));
    return folder;
}

bool CBuildOutput::Write(const QString &relative, const QByteArray &bytes, QString *error)
{
    const CFolder folder = folderFor(relative, error);
    if (!folder.IsOpen())
        return false;
    int err = 0;
    if (!WriteFileAt(folder, nameOf(relative), bytes, &err)) {
        *error = QString("%1: cannot write it: %2").arg(relative, systemMessage(err));
        return false;
    }
    // Recording the path keeps Finish from removing the file and puts it on the next build's list.
    m_written.insert(relative);
    return true;
}

bool CBuildOutput::CopyLessonFiles(const CFolder &files, QStringList &skipped, QString *error)
{
    // parentOf cuts the "/x" off again, so this opens or creates the lesson folder itself, with
    // the same checks Write uses.
    const CFolder target = folderFor(m_lessonFolder + "/x", error);
    if (!target.IsOpen())
        return false;
    CTreeCopy copy;
    const bool copied = CopyTree(files, target, copy, [](const QString &relative) {
        // The learner's program has this name; and a name the list cannot hold is not copied.
        return relative != QLatin1String("index.html") && !relative.contains('\n');
    });
    // Copied paths are relative to the lesson folder; the prefix gives them the same form Write
    // records, so Finish's prefix test matches them.
    for (const QString &file : copy.copied)
        m_written.insert(m_lessonFolder + '/' + file);
    skipped = copy.skipped;
    if (!copied)
        *error = QString("files/%1: cannot copy it: %2")
                     .arg(copy.failedPath, copy.error == EPERM
                                               ? QString("index.html is the name of the learner's "
                                                         "program; the lesson cannot bring its own")
                                               : systemMessage(copy.error));
    return copied;
}

bool CBuildOutput::Finish(int pages, QString *error)
{
    int err = 0;
    const CFolder notes = m_out.Child(NotesFolder(), true, &err);
    if (!notes.IsOpen()) {
        *error = QString("%1: cannot open the folder: %2").arg(NotesFolder(), FolderErrorText(err));
        return false;
    }
    QByteArray listed;
    // The old list is read up to 16 MiB (16 << 20 bytes); any result other than ok, a missing list
    // included, takes the fallback below.
    const ReadResult had = ReadFileAt(notes, "files", qint64(16) << 20, listed, &err);
    const QString lessonPrefix = m_lessonFolder + '/';
    if (had == ReadResult::ok) {
        for (const QByteArray &line : listed.split('\n')) {
            const QString relative = PathFromBytes(line);
            // Only what lies in this lesson's folder, whatever the list says.
            if (!relative.startsWith(lessonPrefix) || m_written.count(relative))
                continue;
            // Child is called without creating, so a listed file whose folder is gone is skipped.
            const CFolder folder = m_out.Child(parentOf(relative), false, &err);
            if (folder.IsOpen())
                RemoveFileAt(folder, nameOf(relative));
        }
    } else {
        // Built before the list was kept: at least the pages of a longer build go.
        const CFolder html = m_out.Child(m_lessonFolder + "/html", false, &err);
        std::vector<CFolderEntry> entries;
        // At most nine digits keeps the number within range; with pages 3, index0.html to
        // index2.html stay and index3.html and above are removed.
        static const QRegularExpression pageName("^index(\\d{1,9})\\.html$");
        if (html.IsOpen() && ListFolder(html, entries, &err)) {
            for (const CFolderEntry &entry : entries) {
                const QRegularExpressionMatch match = pageName.match(entry.name);
                if (entry.kind == CFolderEntry::file && match.hasMatch() &&
                    match.captured(1).toLongLong() >= pages)
                    RemoveFileAt(html, entry.name);
            }
        }
    }
    QByteArray list;
    // m_written is a std::set, so the list comes out sorted with each path once; it also holds the
    // .blsh file, which the prefix test above never removes.
    for (const QString &relative : m_written)
        list += PathToBytes(relative) + '\n';
    if (!WriteFileAt(notes, "files", list, &err)) {
        *error = QString("%1/files: cannot write it: %2").arg(NotesFolder(), systemMessage(err));
        return false;
    }
    return true;
}

void CStepRecord::Load(const CFolder &out, const QString &name)
{
    // Cleared first, so a missing or unlistable folder leaves the record empty, which
    // AddPendingNotes takes as never built.
    m_programs.clear();
    int err = 0;
    const CFolder steps = out.Child(name + ".build/steps", false, &err);
    std::vector<CFolderEntry> entries;
    if (!steps.IsOpen() || !ListFolder(steps, entries, &err))
        return;
    for (const CFolderEntry &entry : entries) {
        const int number = StepFileNumber(entry.name);
        QByteArray bytes;
        // Only regular files whose name gives a step number above zero and that read whole within
        // kFileLimit are recorded; other entries are left out.
        if (entry.kind == CFolderEntry::file && number > 0 &&
            ReadFileAt(steps, entry.name, CSourceFolder::kFileLimit, bytes, &err) == ReadResult::ok)
            m_programs[number] = bytes;
    }
}

std::set<int> CStepRecord::Pending(const std::map<int, QByteArray> &current) const
{
    std::set<int> pending;
    for (const auto &[number, program] : current) {
        const auto recorded = m_programs.find(number);
        // A step counts only when its recorded and current programs differ and step number + 1 is
        // in both and unchanged. Example: record {1:A, 2:B} with current {1:A', 2:B} gives {1};
        // current {1:A', 2:B'} gives none; the last step is never pending.
        const auto next = current.find(number + 1);
        const auto nextRecorded = m_programs.find(number + 1);
        if (recorded != m_programs.end() && recorded->second != program && next != current.end() &&
            nextRecorded != m_programs.end() && nextRecorded->second == next->second)
            pending.insert(number);
    }
    return pending;
}

bool CStepRecord::Save(const CFolder &out, const QString &name,
                       const std::map<int, QByteArray> &current,
                       const std::map<int, QString> &names, bool keepPending, QString *error) const
{
    int err = 0;
    const QString folder = name + ".build/steps";
    const CFolder steps = out.Child(folder, true, &err);
    if (!steps.IsOpen()) {
        *error = QString("%1: cannot open the folder: %2").arg(folder, FolderErrorText(err));
        return false;
    }
    const std::set<int> pending = keepPending ? Pending(current) : std::set<int>();
    std::vector<CFolderEntry> entries;
    // An entry whose number is not in names, or whose name differs from the one now used for that
    // number, is removed, so a renamed step leaves only its new file.
    ListFolder(steps, entries, &err);
    std::set<QString> present;
    for (const CFolderEntry &entry : entries) {
        const int number = StepFileNumber(entry.name);
        const auto kept = names.find(number);
        if (kept == names.end() || kept->second != entry.name)
            RemoveFileAt(steps, entry.name);
        else
            present.insert(entry.name);
    }
    for (const auto &[number, program] : current) {
        // A pending step keeps its recorded bytes; at() finds them because Pending only returns
        // numbers present in m_programs. names.at expects a name for every step in current, as
        // ReadStepFiles fills both maps together.
        const QByteArray &bytes = pending.count(number) ? m_programs.at(number) : program;
        const auto recorded = m_programs.find(number);
        // A file already present whose record equals the bytes to keep is not rewritten.
        if (present.count(names.at(number)) && recorded != m_programs.end() &&
            recorded->second == bytes)
            continue;
        if (!WriteFileAt(steps, names.at(number), bytes, &err)) {
            *error = QString("%1/%2: cannot write it: %3")
                         .arg(folder, names.at(number), systemMessage(err));
            return false;
        }
    }
    return true;
}

void ReadStepFiles(const CSourceFolder &source, std::map<int, QByteArray> &programs,
                   std::map<int, QString> &names)
{
    int err = 0;
    const CFolder steps = CFolder::Open(source.m_dir, false, &err).Child("steps", false, &err);
    for (const CSourceFolder::Step &step : source.m_steps) {
        // Only the last path section is used, since the file is opened by name inside steps/.
        const QString name = step.file.section('/', -1);
        QByteArray bytes;
        // A step that is not readable or fails to read is left out of both maps, so programs and
        // names hold the same numbers.
        if (step.readable &&
            ReadFileAt(steps, name, CSourceFolder::kFileLimit, bytes, &err) == ReadResult::ok) {
            programs[step.number] = bytes;
            names[step.number] = name;
        }
    }
}

void AddPendingNotes(const CFolder &out, const CSourceFolder &source, const QString &command,
                     CFindings &findings)
{
    // Without an opened output folder or a source folder path there is no record to compare
    // against.
    if (!out.IsOpen() || source.m_folder.isEmpty())
        return;
    CStepRecord record;
    record.Load(out, QFileInfo(source.m_folder).fileName());
    if (record.IsEmpty())
        return;
    std::map<int, QByteArray> programs;
    std::map<int, QString> names;
    ReadStepFiles(source, programs, names);
    // names[number + 1] is filled here because Pending requires step number + 1 in programs, which
    // shares its keys with names. In the message %1 is that next file, %2 the command and %3 the
    // step number.
    for (const int number : record.Pending(programs)) {
        const QString file = "steps/" + names[number];
        findings.Add({number, file, file, 0, 0, "step-change-not-carried",
                      QString("changed since the last build, and steps/%1 after it was not: "
                              "'%2 %3' carries the change into the later steps (add --dry-run to "
                              "see how)")
                          .arg(names[number + 1], command)
                          .arg(number),
                      true});
    }
}
