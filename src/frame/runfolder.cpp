#include "frame/runfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {
const QString kExportName = QStringLiteral("index.html");

bool isInside(const QString &path, const QString &root)
{
    return !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

// The link's own text; empty for anything that is not a link.
QString linkText(const QString &path)
{
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return size > 0 && size < ssize_t(sizeof target)
               ? QFile::decodeName(QByteArray(target, qsizetype(size)))
               : QString();
}

// Whether an entry of the mirror is one the mirror made: a link to the entry of the same name in
// the lesson folder, as it is now or below another lesson root it was found in before. Anything
// else there is the learner's, and stays.
bool madeByMirror(const QString &link, const QString &entry, const QString &lessonFolder,
                  const QString &relativeFolder)
{
    const QString target = linkText(link);
    return target == lessonFolder + QLatin1Char('/') + entry ||
           (target.startsWith(QLatin1Char('/')) &&
            target.endsWith(QLatin1Char('/') + relativeFolder + QLatin1Char('/') + entry));
}
} // namespace

bool FolderRefusesWrites(const QString &folder)
{
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.bolto-run-XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

QString RunMirrorRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/run");
}

std::optional<QString> MirrorLessonFolder(const QString &lessonFolder,
                                          const QString &relativeFolder, const QString &userRoot,
                                          int &err)
{
    const QString mirror = QDir::cleanPath(userRoot + QLatin1Char('/') + relativeFolder);
    if (!QDir().mkpath(mirror)) {
        err = EACCES;
        return std::nullopt;
    }
    // A link planted anywhere on the way would lead the write elsewhere.
    const QString resolvedRoot = QFileInfo(userRoot).canonicalFilePath();
    if (!isInside(QFileInfo(mirror).canonicalFilePath(), resolvedRoot)) {
        err = EACCES;
        return std::nullopt;
    }

    const QDir source(lessonFolder);
    const QString sourcePath = source.absolutePath();
    const QString relative = QDir::cleanPath(relativeFolder);
    const QStringList entries =
        source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry == kExportName)
            continue;
        const QString target = sourcePath + QLatin1Char('/') + entry;
        const QString link = mirror + QLatin1Char('/') + entry;
        const QFileInfo existing(link);
        if (existing.isSymLink() && madeByMirror(link, entry, sourcePath, relative)) {
            if (linkText(link) == target)
                continue;
            QFile::remove(link);
        } else if (existing.exists() || existing.isSymLink()) {
            continue; // the learner's
        }
        if (!QFile::link(target, link)) {
            err = EACCES;
            return std::nullopt;
        }
    }
    // Links the mirror made to entries the lesson no longer has.
    const QStringList mirrored = QDir(mirror).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : mirrored) {
        const QString link = mirror + QLatin1Char('/') + entry;
        if (!entries.contains(entry) && QFileInfo(link).isSymLink() &&
            madeByMirror(link, entry, sourcePath, relative))
            QFile::remove(link);
    }
    return mirror;
}
