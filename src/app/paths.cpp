/*
 * Finds the folder of the running program, with a settable override taking precedence, and
 * extracts a path's base name without its extension. Both directory results end in a slash, so a
 * file name can be appended directly.
 */
#include "app/paths.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace {
std::string &programDirectoryOverride()
{
    static std::string directory;
    return directory;
}

std::string executablePath()
{
    // readlink gives no length up front: grow the buffer until the whole path fits, so a deep
    // install directory is never cut short.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink adds no terminator. A result that fills the whole buffer may have been cut
        // short, so the buffer doubles and the call is repeated.
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::string ProgramDirectory()
{
    if (!programDirectoryOverride().empty())
        return programDirectoryOverride();
    std::string path = executablePath();
    const size_t slash = path.find_last_of('/');
    // A path with no slash, including the empty result of a failed readlink, falls back to "./".
    if (slash == std::string::npos)
        return "./";
    path.resize(slash + 1);
    return path;
}

void SetProgramDirectoryOverride(const std::string &directory)
{
    std::string dir = directory;
    // An empty override stays empty, which switches the override off.
    if (!dir.empty() && dir.back() != '/')
        dir.push_back('/');
    programDirectoryOverride() = dir;
}

bool FileBaseName(std::string &title, std::string_view path)
{
    if (path.empty())
        return false;
    size_t end = path.size();
    size_t start = 0;
    bool dotFound = false;
    // The scan runs backwards, so only the last dot before the final separator counts. For
    // example, "/a/b.tar.gz" gives "b.tar". A name that starts with its only dot, as in "/x/.rc",
    // has start equal to end and is refused.
    for (size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '\\' || c == '/') {
            start = i + 1;
            break;
        }
        if (c == '.' && !dotFound) {
            dotFound = true;
            end = i;
        }
    }
    if (start >= end)
        return false;
    title.assign(path.substr(start, end - start));
    return true;
}
