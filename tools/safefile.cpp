/*
 * Gives the tool file access that goes through open folder descriptors. CFolder owns one
 * descriptor, and each lookup below it uses openat or fstatat on that descriptor without following
 * a link. Readers look at a name with fstatat before opening it and with fstat after, and refuse
 * anything that is not a regular file. Writers create a randomly named temporary file with O_EXCL,
 * fill it, sync and close it, and then rename it over the target. CopyTree joins listing, child
 * folders and file copies into a recursive walk that records what it copied, what it skipped and
 * where it stopped.
 */
#include "safefile.h"

#include "platform/pathbytes.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Flags for each folder below the one the user named: O_NOFOLLOW with O_DIRECTORY makes a link or
// a non-folder fail instead of being entered, and O_NONBLOCK keeps the open from waiting.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// 64 KiB, the step by which reads grow and copies move data.
constexpr size_t kPiece = size_t(1) << 16;

// The umask can only be read by setting it, so it is set to 0 and put straight back, once; later
// calls return the cached value.
mode_t currentUmask()
{
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

void setError(int *error, int value)
{
    if (error)
        *error = value;
}

// Returns -1 so callers can write `return closeKeepingErrno(fd)`, keeping the errno of the failure
// that made them close the descriptor rather than any errno from close.
int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}
} // namespace

// Closes the descriptor this object held before taking over the other's; the self check stops a
// self-move from closing the descriptor it is about to keep.
CFolder &CFolder::operator=(CFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

CFolder::~CFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Unlike Child, this follows links, because the path is the user's own. When mkpath fails and
// errno is 0, EACCES is reported so the caller never receives a zero error on failure.
CFolder CFolder::Open(const QString &path, bool create, int *error)
{
    if (create && !QDir().mkpath(path)) {
        setError(error, errno != 0 ? errno : EACCES);
        return CFolder();
    }
    const int fd =
        ::open(PathToBytes(path).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        setError(error, errno);
    return CFolder(fd);
}

// Works on a dup of this folder's descriptor, so the walk can replace `current` step by step while
// this object keeps its own. Empty parts and "." are skipped, so "a//b/." opens a then b; ".."
// fails with EINVAL, so the result always stays below this folder.
CFolder CFolder::Child(const QString &relative, bool create, int *error) const
{
    if (m_fd < 0) {
        setError(error, EBADF);
        return CFolder();
    }
    CFolder current(::dup(m_fd));
    for (const QString &part : relative.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            setError(error, EINVAL);
            return CFolder();
        }
        const QByteArray name = PathToBytes(part);
        int fd = ::openat(current.m_fd, name.constData(), kDirFlags);
        // With `create`, a missing folder is made and opened again. EEXIST from mkdirat is
        // accepted because another process may have made the folder in between; mode 0777 is still
        // reduced by the umask.
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.m_fd, name.constData(), 0777) != 0 && errno != EEXIST) {
                setError(error, errno);
                return CFolder();
            }
            fd = ::openat(current.m_fd, name.constData(), kDirFlags);
        }
        if (fd < 0) {
            // O_NOFOLLOW with O_DIRECTORY reports a link as "not a folder": say what it is.
            int why = errno;
            struct stat st;
            // The error from openat cannot tell a link from a plain file, so fstatat without
            // following decides: a link gives ELOOP and anything else ENOTDIR, matching what
            // FolderErrorText words.
            if ((why == ENOTDIR || why == ELOOP) &&
                ::fstatat(current.m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                why = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            setError(error, why);
            return CFolder();
        }
        current = CFolder(fd);
    }
    return current;
}

bool ListFolder(const CFolder &folder, std::vector<CFolderEntry> &entries, int *error)
{
    // fdopendir takes ownership of the descriptor it is given and closedir closes it, so a dup is
    // used to leave the CFolder's own descriptor open.
    const int fd = folder.IsOpen() ? ::dup(folder.Fd()) : -1;
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        setError(error, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::rewinddir(dir);
    entries.clear();
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not fill d_type. The type is then read with fstatat without
        // following; any type other than file, folder or link becomes DT_FIFO and so ends as
        // `other`. When fstatat fails the type stays unknown and the entry is also `other`.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(folder.Fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(st.st_mode)   ? DT_REG
                       : S_ISDIR(st.st_mode) ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                                             : DT_FIFO;
        }
        CFolderEntry item;
        item.name = PathFromBytes(name);
        item.kind = type == DT_REG   ? CFolderEntry::file
                    : type == DT_DIR ? CFolderEntry::folder
                    : type == DT_LNK ? CFolderEntry::link
                                     : CFolderEntry::other;
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    // The sort makes the order independent of the file system: names compare by their UTF-16 code
    // units, so "01.md" comes before "1.md".
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry &a, const CFolderEntry &b) { return a.name < b.name; });
    return true;
}

QString FolderErrorText(int error)
{
    switch (error) {
    case ELOOP:
        return "a symbolic link, which is never followed here";
    case ENOTDIR:
        return "not a folder";
    default:
        // An error of 0 is worded as EIO, so a message never reads as success.
        return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
    }
}

QString EntryKindName(const CFolder &folder, const QString &name)
{
    struct stat st;
    if (::fstatat(folder.Fd(), PathToBytes(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return "gone";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    return "not a regular file";
}

namespace {
// Opens a regular file of `folder` for reading: looked at before it is opened, so a device is
// never opened, and again after, in case it was swapped meanwhile.
int openRegularAt(const CFolder &folder, const QByteArray &name, struct stat &st, ReadResult &why,
                  int *error)
{
    // The fstatat before opening is what keeps a FIFO or device from ever being opened. ENOENT
    // becomes `missing`; any other failure becomes `failed`, with errno.
    if (::fstatat(folder.Fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        why = errno == ENOENT ? ReadResult::missing : ReadResult::failed;
        setError(error, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = ReadResult::notRegular;
        return -1;
    }
    const int fd =
        ::openat(folder.Fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ELOOP here means a link was put at the name after the first look, so it is reported like
        // any other non-regular entry.
        why = errno == ELOOP ? ReadResult::notRegular : ReadResult::failed;
        setError(error, errno);
        return -1;
    }
    // The second look, on the open descriptor, catches a swap made between fstatat and openat;
    // `st` then holds the size of the file actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = ReadResult::notRegular;
        return closeKeepingErrno(fd);
    }
    why = ReadResult::ok;
    return fd;
}
} // namespace

ReadResult ReadFileAt(const CFolder &folder, const QString &name, qint64 limit, QByteArray &bytes,
                      int *error)
{
    struct stat st;
    ReadResult result = ReadResult::ok;
    const int fd = openRegularAt(folder, PathToBytes(name), st, result, error);
    if (fd < 0)
        return result;
    // A file already larger than the limit is refused unread. Example: limit 1 MiB, file of 2 MiB
    // gives tooLarge and `bytes` is left as the caller passed it.
    if (st.st_size > limit) {
        ::close(fd);
        return ReadResult::tooLarge;
    }
    // The size may change while it is read; the limit holds whatever happens.
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    // Reads until EOF, growing the buffer by up to 64 KiB only once it is full, and never past
    // `limit`. Example: limit 1 MiB, a 10-byte file: the buffer starts at 10, the 10 bytes fill
    // it, it grows to 65546, the next read returns 0, and the truncate leaves 10. A file that
    // grows while it is read ends at exactly `limit` bytes and is still reported ok.
    for (;;) {
        if (done == bytes.size()) {
            if (done >= limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(limit, done + qint64(kPiece))));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, errno);
            ::close(fd);
            return ReadResult::failed;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(qsizetype(done));
    return ReadResult::ok;
}

int OpenRegularFile(const QString &path, int *error)
{
    const QByteArray bytes = PathToBytes(path);
    struct stat st;
    // stat follows links, since the path is one the user named. A folder is reported as EISDIR;
    // any other non-regular kind leaves the error at 0, which callers read as "not a regular
    // file".
    if (::stat(bytes.constData(), &st) != 0) {
        setError(error, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, S_ISDIR(st.st_mode) ? EISDIR : 0);
        return -1;
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errno);
        return -1;
    }
    // Checked again on the descriptor, in case the name pointed at something else by the time it
    // was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, 0);
        return closeKeepingErrno(fd);
    }
    return fd;
}

mode_t CopyMode(mode_t sourceMode)
{
    // Example: a 0755 source under umask 022 gives 0755 & 0644 = 0644, then & ~022 = 0644; a 0600
    // source under umask 077 stays 0600. Execute bits never survive.
    return sourceMode & 0644 & ~currentUmask();
}

bool WriteAll(int fd, const char *data, size_t size, int *error)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes would loop forever, so it is treated as a failure with EIO.
        if (n <= 0) {
            setError(error, n < 0 ? errno : EIO);
            return false;
        }
        written += size_t(n);
    }
    return true;
}

bool WriteFileAt(const CFolder &folder, const QString &name, mode_t mode,
                 const std::function<bool(int fd)> &fill, int *error)
{
    const QByteArray target = PathToBytes(name);
    // The name must be a single entry of `folder`: empty names and names with '/' are refused, so
    // the rename always stays inside this folder.
    if (!folder.IsOpen() || target.isEmpty() || target.contains('/')) {
        setError(error, EINVAL);
        return false;
    }
    QByteArray temporary;
    int fd = -1;
    // The temporary is a hidden name beside the target, built from at most 64 bytes of the target
    // plus a random base-36 number. O_EXCL with O_NOFOLLOW means an existing entry, link or not,
    // is never reused. Only EEXIST leads to another try, up to 100 of them.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = '.' + target.left(64) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(folder.Fd(), temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            setError(error, errno);
            return false;
        }
    }
    if (fd < 0) {
        setError(error, EEXIST);
        return false;
    }
    // The error is cleared before `fill` runs, so a failure that `fill` does not report itself can
    // be told apart and given errno, or EIO when errno is 0.
    setError(error, 0);
    bool ok = ::fchmod(fd, mode & ~currentUmask()) == 0 && fill(fd);
    if (!ok && error && *error == 0)
        *error = errno != 0 ? errno : EIO;
    // Some file systems report a full disk only when the data reaches it.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        setError(error, errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        setError(error, errno);
        ok = false;
    }
    // The rename is the only step that touches the target name, and it replaces whatever entry is
    // there; on any earlier failure the target is left as it was.
    if (ok &&
        ::renameat(folder.Fd(), temporary.constData(), folder.Fd(), target.constData()) != 0) {
        setError(error, errno);
        ok = false;
    }
    // On every failure after the temporary was created it is removed, so no hidden file is left
    // behind.
    if (!ok)
        ::unlinkat(folder.Fd(), temporary.constData(), 0);
    return ok;
}

bool WriteFileAt(const CFolder &folder, const QString &name, const QByteArray &bytes, int *error)
{
    // Files written from memory get 0644, which the umask then reduces.
    return WriteFileAt(
        folder, name, 0644,
        [&](int fd) { return WriteAll(fd, bytes.constData(), size_t(bytes.size()), error); },
        error);
}

bool CopyOpenFile(int in, mode_t mode, const CFolder &to, const QString &name, int *error)
{
    return WriteFileAt(
        to, name, mode,
        [&](int out) {
            // Copies in 64 KiB pieces until read returns 0, retrying a read interrupted by a
            // signal; a read error ends the copy, and WriteFileAt then removes the temporary.
            std::vector<char> piece(kPiece);
            for (;;) {
                const ssize_t n = ::read(in, piece.data(), piece.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    setError(error, errno);
                    return false;
                }
                if (n == 0)
                    return true;
                if (!WriteAll(out, piece.data(), size_t(n), error))
                    return false;
            }
        },
        error);
}

bool CopyFileAt(const CFolder &from, const QString &name, const CFolder &to, int *error,
                bool *notRegular)
{
    struct stat st;
    ReadResult why = ReadResult::ok;
    const int in = openRegularAt(from, PathToBytes(name), st, why, error);
    // Set whenever the caller asks, so after a false return it tells a skipped entry apart from a
    // real failure.
    if (notRegular)
        *notRegular = why == ReadResult::notRegular;
    if (in < 0)
        return false;
    // The input descriptor stays open until the copy is finished and is closed here whatever the
    // result.
    const bool copied = CopyOpenFile(in, CopyMode(st.st_mode), to, name, error);
    ::close(in);
    return copied;
}

bool RemoveFileAt(const CFolder &folder, const QString &name)
{
    const QByteArray bytes = PathToBytes(name);
    struct stat st;
    // A name that does not exist counts as removed; a link, folder or other kind is left alone and
    // reported as false.
    if (::fstatat(folder.Fd(), bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    // ENOENT on unlink means another process removed the file first, which still leaves it gone.
    return ::unlinkat(folder.Fd(), bytes.constData(), 0) == 0 || errno == ENOENT;
}

namespace {
// Depth first, in each folder's sorted order. `result` gathers copied and skipped paths over the
// whole walk; the first hard failure sets failedPath and error and stops the walk, leaving
// everything copied before it in place.
bool copyTree(const CFolder &from, const CFolder &to, const QString &prefix, CTreeCopy &result,
              const std::function<bool(const QString &)> &accept)
{
    std::vector<CFolderEntry> entries;
    if (!ListFolder(from, entries, &result.error)) {
        result.failedPath = prefix;
        return false;
    }
    for (const CFolderEntry &entry : entries) {
        const QString relative = prefix.isEmpty() ? entry.name : prefix + '/' + entry.name;
        if (entry.kind == CFolderEntry::folder) {
            // Opening without following fails if the folder was replaced by a link after the
            // listing; it is then named as skipped rather than ending the copy.
            const CFolder source = from.Child(entry.name, false, &result.error);
            if (!source.IsOpen()) {
                // Swapped for a link since it was listed: skipped like one.
                result.skipped << relative + ": " + EntryKindName(from, entry.name);
                continue;
            }
            // The target folder is made when missing; failing to make or open it stops the copy,
            // because nothing below it could be written.
            const CFolder target = to.Child(entry.name, true, &result.error);
            if (!target.IsOpen()) {
                result.failedPath = relative;
                return false;
            }
            if (!copyTree(source, target, relative, result, accept))
                return false;
            continue;
        }
        if (entry.kind != CFolderEntry::file) {
            result.skipped << relative + ": " + EntryKindName(from, entry.name);
            continue;
        }
        // `accept` sees each file's relative path before it is copied; a refusal stops the whole
        // copy with EPERM rather than skipping that file.
        if (accept && !accept(relative)) {
            result.failedPath = relative;
            result.error = EPERM;
            return false;
        }
        bool notRegular = false;
        // A file that turned into a link, pipe or device after the listing fails with notRegular
        // and is skipped; any other copy failure stops the walk.
        if (!CopyFileAt(from, entry.name, to, &result.error, &notRegular)) {
            if (notRegular) {
                result.skipped << relative + ": " + EntryKindName(from, entry.name);
                continue;
            }
            result.failedPath = relative;
            return false;
        }
        result.copied << relative;
    }
    return true;
}
} // namespace

bool CopyTree(const CFolder &from, const CFolder &to, CTreeCopy &result,
              const std::function<bool(const QString &relative)> &accept)
{
    return copyTree(from, to, QString(), result, accept);
}
