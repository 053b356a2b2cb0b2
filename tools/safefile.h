#pragma once

// Files the tool reads from a lesson source and writes into an output folder. A lesson source may
// come from anyone, and its build folder with it: every folder below the one the user named is
// opened through its parent's descriptor without following a link, files are opened without
// following a link and without blocking on a pipe, and a file is written as a new file renamed
// into place, so nothing planted at a name is ever written through.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>
#include <vector>

// An open folder; closed with the object.
class CFolder
{
public:
    CFolder() = default;
    CFolder(CFolder &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFolder &operator=(CFolder &&other) noexcept;
    CFolder(const CFolder &) = delete;
    CFolder &operator=(const CFolder &) = delete;
    ~CFolder();

    // The folder the user named: links on its way are the user's own and followed. With
    // `create`, missing folders are made.
    static CFolder Open(const QString &path, bool create, int *error);
    // A folder below this one: one name or several joined by '/'. None of them may be a link
    // (ELOOP) or anything but a folder (ENOTDIR); with `create`, missing ones are made.
    CFolder Child(const QString &relative, bool create, int *error) const;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    explicit CFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

struct CFolderEntry
{
    enum Kind { file, folder, link, other };
    QString name; // as PathFromBytes gives it
    Kind kind = other;
};

// The entries of a folder but "." and "..", sorted by name; false with errno in `error`.
bool ListFolder(const CFolder &folder, std::vector<CFolderEntry> &entries, int *error);

// Why a folder could not be opened: "a symbolic link, which is never followed here".
QString FolderErrorText(int error);

// What an entry that is not a regular file is, for messages: "a symbolic link", "a named pipe".
QString EntryKindName(const CFolder &folder, const QString &name);

enum class ReadResult {
    ok,
    missing,    // no such name
    notRegular, // a link, a pipe, a device, a folder: not opened
    tooLarge,   // larger than the limit; not read
    failed      // errno in `error`
};

// Reads the regular file `name` in `folder`, at most `limit` bytes.
ReadResult ReadFileAt(const CFolder &folder, const QString &name, qint64 limit, QByteArray &bytes,
                      int *error);

// Opens a file the user named for reading, only when it is a regular file, without blocking on
// a pipe. Returns the descriptor, or -1 with errno in `error` (0 when the file is not regular).
int OpenRegularFile(const QString &path, int *error);

// The permission a copy gets: no more than the source's, never more than rw-r--r--, and within
// the umask.
mode_t CopyMode(mode_t sourceMode);

// Writes the file `name` in `folder` as a new file: `fill` writes its content to the descriptor
// it is given, then the file is renamed over the name. A link, pipe or file at the name is
// replaced, never followed; a folder there is an error. `mode` is masked with the umask.
bool WriteFileAt(const CFolder &folder, const QString &name, mode_t mode,
                 const std::function<bool(int fd)> &fill, int *error);
bool WriteFileAt(const CFolder &folder, const QString &name, const QByteArray &bytes, int *error);

// Writes all of `bytes` to `fd`; false with errno.
bool WriteAll(int fd, const char *data, size_t size, int *error);

// Copies the regular file `name` of `from` to `to` in pieces, with CopyMode of its permission;
// `notRegular` tells a link, pipe or device (not copied) from a failure.
bool CopyFileAt(const CFolder &from, const QString &name, const CFolder &to, int *error,
                bool *notRegular = nullptr);
// Copies what `in` reads, in pieces, as the file `name` of `to` with permission `mode`.
bool CopyOpenFile(int in, mode_t mode, const CFolder &to, const QString &name, int *error);

// Removes `name` from `folder` when it is a regular file; anything else stays. True when it is
// gone or was never there.
bool RemoveFileAt(const CFolder &folder, const QString &name);

// A tree of regular files copied from one folder into another. `relative` paths use '/'.
struct CTreeCopy
{
    QStringList copied;  // relative paths of the files written
    QStringList skipped; // "sub/name: a symbolic link", for every entry that is not copied
    QString failedPath;  // where a failure happened, relative; with `error`
    int error = 0;
};

// Copies every regular file below `from` into `to`, making folders as needed; links, pipes,
// devices and sockets are skipped and named. `accept` may refuse a relative path (then the
// copy stops with EPERM at it).
bool CopyTree(const CFolder &from, const CFolder &to, CTreeCopy &result,
              const std::function<bool(const QString &relative)> &accept = {});
