#include "platform/FilePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/Text.h"

std::string DirName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // With the slash at index 0 the cut would leave an empty string: "/a" gives "/", while "/a/b"
    // gives "/a".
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
    // lstat looks at the link itself, so other paths come back unchanged; so does a link that
    // realpath can't resolve, such as a dangling one.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf))
            return buf;
    }
    return path;
}

namespace {

// Bytes that a temporary name adds to its stem: 8 hex digits and ".tmp", and the longest
// companion SQLite puts beside a database ("-journal").
constexpr std::size_t kTempTail = 8 + 4 + 8;

// Longest file name in the target's folder.
std::size_t NameMax(const std::string& target)
{
    const long n = pathconf(DirName(target).c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// ".<name>." + 8 hex digits + ".tmp": the temporary files beside a target. A name too long
// for the folder's limit is cut, never inside a UTF-8 character, so that the temporary file
// and its companions fit.
std::string TempStem(const std::string& target)
{
    const std::string name = BaseName(target);
    const std::size_t limit = NameMax(target);
    std::size_t keep = name.size();
    if (2 + keep + kTempTail > limit) {
        keep = limit > 2 + kTempTail ? limit - 2 - kTempTail : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    std::string stem(1, '.');
    stem.append(name, 0, keep);
    stem += '.';
    return stem;
}

bool IsTempName(const std::string& name, const std::string& stem)
{
    // The 12 is 8 hex digits plus ".tmp": for "a.txt" the stem ".a.txt." has 7 characters, so a
    // match has 19. Checking the size first keeps the later indexes in range.
    if (name.size() != stem.size() + 12 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(stem.size() + 8, 4, ".tmp") != 0)
        return false;
    for (std::size_t i = stem.size(); i < stem.size() + 8; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Device and inode together identify a file, so this turns false once the path is unlinked or
// leads to another file, although the descriptor still works.
bool SameFile(int fd, const std::string& path)
{
    struct stat a, b;
    return fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

int RemoveStaleTemps(const std::string& target)
{
    const std::string dir = DirName(target);
    const std::string stem = TempStem(target);
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (IsTempName(e->d_name, stem))
                names.emplace_back(e->d_name);
        }
        closedir(d);
    }
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        // O_NONBLOCK keeps a FIFO with a matching name from stalling the open, and O_NOFOLLOW
        // makes a symbolic link fail.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A save that runs holds its file; the lock is kept until the file is gone.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(fd, path)) {
            // The companions first: while the file is there no new save can take its name.
            for (const char* companion : {"-journal", "-wal", "-shm"})
                unlink((path + companion).c_str());
            if (unlink(path.c_str()) == 0)
                ++removed;
        }
        close(fd);
    }
    return removed;
}

int OpenTempBeside(const std::string& target, std::string& temp)
{
    RemoveStaleTemps(target);
    std::random_device rd;
    std::mt19937_64 gen(rd());
    const std::string stem = DirName(target) + "/" + TempStem(target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp =
            stem + StrFormat("%08llx", static_cast<unsigned long long>(gen() & 0xffffffffULL)) + ".tmp";
        // O_EXCL fails on an existing name, so another save's file is not opened. Just that
        // failure is worth a new name; others, such as a missing folder, would come back.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        // Another save's cleaning may have taken the new file before it was locked: then
        // the name no longer leads to it, and another name is tried.
        if (flock(fd, LOCK_EX) == 0 && SameFile(fd, temp))
            return fd;
        close(fd);
    }
    temp.clear();
    return -1;
}

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by what was taken; after
        // EINTR the same bytes are tried again.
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
    // fchmod is not cut by the umask, unlike the mode given to open, so the permissions come out
    // exactly as asked.
    if (ok && mode >= 0)
        ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    else if (ok && exists)
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    // Synced before the rename, so a crash can't leave the new name leading to data that never
    // reached the disk.
    ok = ok && fsync(fd) == 0;
    // Renamed while the descriptor still holds the file, so no other save takes it for stale.
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    ok = close(fd) == 0 && ok;
    if (!ok)
        return false;
    // The rename changes the folder, so the folder is synced too. The file is already replaced by
    // then, and a failure here doesn't alter the result.
    const int dirFd = open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}
