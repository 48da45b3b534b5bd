#include "platform/FilePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/Text.h"

std::string DirName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf))
            return buf;
    }
    return path;
}

int OpenTempBeside(const std::string& target, std::string& temp)
{
    std::random_device rd;
    std::mt19937_64 gen(rd());
    const std::string stem = DirName(target) + "/." + BaseName(target) + ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp =
            stem + StrFormat("%08llx", static_cast<unsigned long long>(gen() & 0xffffffffULL)) + ".tmp";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return -1;
}

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, int mode)
{
    if (path.empty() || path.back() == '/')
        return false;
    const std::string target = ResolveTarget(path);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return false;
    // An existing file must be writable, as it would be for a plain overwrite.
    if (exists && access(target.c_str(), W_OK) != 0)
        return false;

    std::string temp;
    const int fd = OpenTempBeside(target, temp);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const std::uint8_t*>(data), size);
    if (ok && mode >= 0)
        ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    else if (ok && exists)
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    const int dirFd = open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}
