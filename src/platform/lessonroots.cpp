#include "platform/lessonroots.h"

#include "platform/lessonfolder.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

QString LessonRootFor(const QString &programDirectory, std::string_view folderName)
{
    QString program = programDirectory;
    if (!program.endsWith('/'))
        program += '/';
    const QString folder = LessonFolderPath(folderName);
    // The folder check applies to every root alike; a folder that climbs out stays with the
    // program directory, where the tutorial pane and Run refuse it as before.
    if (folder.isEmpty() || !IsBelowProgramDirectory(folder))
        return program;
    for (QString root : LessonRoots(program)) {
        if (!root.endsWith('/'))
            root += '/';
        if (QFileInfo(root + folder).isDir())
            return root;
    }
    return program;
}
