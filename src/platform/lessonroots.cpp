#include "platform/lessonroots.h"

#include "platform/lessonfolder.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Whether every part of `folder` below `root` is a folder and none of them a link.
bool isRealFolder(const QString &root, const QString &folder)
{
    QString path = QDir::cleanPath(root);
    for (const QString &part : QDir::cleanPath(folder).split('/', Qt::SkipEmptyParts)) {
        path += '/' + part;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    return true;
}
} // namespace

QString UserLessonRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QString::fromUtf8(Str::SettingsOrganization) + '/' +
                               QString::fromUtf8(Str::AppName) + "/lessons");
}

QString SystemLessonRoot()
{
    const QString root = qEnvironmentVariable("BOLTO_SYSTEM_LESSON_ROOT");
    return root.isEmpty() ? QStringLiteral("/usr/local/share/bolto/lessons") : root;
}

QStringList LessonRoots(const QString &programDirectory)
{
    return {programDirectory, UserLessonRoot(), SystemLessonRoot()};
}

QString LessonRootFor(const QString &programDirectory, std::string_view folderName,
                      const QString &lessonFileDirectory)
{
    QString program = programDirectory;
    if (!program.endsWith('/'))
        program += '/';
    const QString folder = LessonFolderPath(folderName);
    // The folder check applies to every root alike; a folder that climbs out stays with the
    // program directory, where the tutorial pane and Run refuse it as before.
    if (folder.isEmpty() || !IsBelowProgramDirectory(folder))
        return program;
    // Only the lesson's own file makes its folder a root, and only for a folder that is one:
    // a link planted beside a lesson file leads nowhere new.
    if (QDir::isAbsolutePath(lessonFileDirectory) && isRealFolder(lessonFileDirectory, folder)) {
        const QString root = QDir::cleanPath(lessonFileDirectory);
        return root.endsWith('/') ? root : root + '/';
    }
    for (QString root : LessonRoots(program)) {
        if (!root.endsWith('/'))
            root += '/';
        if (QFileInfo(root + folder).isDir())
            return root;
    }
    return program;
}
