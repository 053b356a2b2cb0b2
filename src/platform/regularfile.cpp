#include "platform/regularfile.h"

#include "platform/pathbytes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> ReadRegularFile(const QString &path, qint64 limit)
{
    // O_NONBLOCK: opening a pipe that no one writes to returns at once instead of waiting.
    const int fd = ::open(PathToBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QByteArray read;
        read.resize(qsizetype(std::min<qint64>(std::max<qint64>(limit, 0), st.st_size)));
        qsizetype done = 0;
        bool failed = false;
        while (done < read.size()) {
            const ssize_t n = ::read(fd, read.data() + done, size_t(read.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            failed = n < 0;
            if (n <= 0)
                break;
            done += qsizetype(n);
        }
        // A file that shrank since fstat gives what it still had.
        if (!failed) {
            read.truncate(done);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}
