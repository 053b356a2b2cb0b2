#pragma once

// Reading a file whose name came from a lesson or a lesson root. A named pipe or a device put
// where a page or a lesson should be would block a plain open (or a read) for ever, on the thread
// that shows the window: these open without blocking and read regular files only.

#include <QByteArray>
#include <QString>

#include <optional>

// At most `limit` bytes from the start of the regular file at `path`; nullopt when it is missing,
// unreadable or not a regular file (a pipe, a socket, a device, a folder).
std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 limit);
