#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/Trace.h"

namespace {

AtomicFile::SyncFunction gSync = &::fsync;

// The cause last reported for each file whose saves fail: a save that fails the same way again adds
// no line, and a save that succeeds ends the condition.
std::map<std::string, std::string>& Failing()
{
    static std::map<std::string, std::string> failing;
    return failing;
}

bool Refuse(const std::string& path, const std::string& cause)
{
    auto [entry, added] = Failing().emplace(path, cause);
    if (added || entry->second != cause) {
        entry->second = cause;
        Trace("File %s was not saved (%s); the old file is kept", path.c_str(), cause.c_str());
    }
    return false;
}

bool Fail(const std::string& path, const std::string& temporary, int error)
{
    ::unlink(temporary.c_str());
    return Refuse(path, std::strerror(error));
}

int LastError()
{
    return errno ? errno : EIO;
}

// The folder that holds path ("." for a bare file name).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The second name the old file keeps while its replacement is made durable.
std::string KeptPath(const std::string& path)
{
    return path + ".tmp-old";
}

// How many links in a row are followed before a path is taken as it stands (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

} // namespace

std::string AtomicFile::ResolveLinks(const std::string& path)
{
    std::string resolved = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return resolved;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t length = ::readlink(resolved.c_str(), &target[0], target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return resolved;
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the folder that holds the link.
        if (target[0] != '/' && resolved.find('/') != std::string::npos)
            target = FolderOf(resolved) + "/" + target;
        resolved = target;
    }
    return path;
}

std::string AtomicFile::TemporaryPath(const std::string& path)
{
    return path + ".tmp";
}

AtomicFile::SyncFunction AtomicFile::SetSyncFunction(SyncFunction sync)
{
    const SyncFunction previous = gSync;
    gSync = sync ? sync : &::fsync;
    return previous;
}

bool AtomicFile::Write(const std::string& named, const char* bytes, std::size_t size)
{
    // A link keeps pointing where it did: the file it names is the one replaced.
    const std::string path = ResolveLinks(named);
    const std::string temporary = TemporaryPath(path);
    // The file's owner decides: one without the owner's write permission is never replaced (by root
    // neither), and a replacement keeps the old file's permissions and, where it may, its owner.
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return Refuse(path, S_ISDIR(old.st_mode) ? "it is a folder" : "it is not a regular file");
    if (existed && (old.st_mode & S_IWUSR) == 0)
        return Refuse(path, "it is read-only");
    errno = 0;
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return Fail(path, temporary, LastError());
    if (existed) {
        // Only root may give a file away: anyone else's replacement is theirs, as the old file was
        // unless another user owned it.
        const bool sameOwner = ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
        static_cast<void>(sameOwner);
        if (::fchmod(descriptor, old.st_mode & 07777) != 0) {
            const int error = LastError();
            ::close(descriptor);
            return Fail(path, temporary, error);
        }
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        const int error = LastError();
        ::close(descriptor);
        return Fail(path, temporary, error);
    }

    std::size_t done = 0;
    while (done < size) {
        const std::size_t wrote = std::fwrite(bytes + done, 1, size - done, file);
        if (wrote == 0) {
            const int error = LastError();
            std::fclose(file);
            return Fail(path, temporary, error);
        }
        done += wrote;
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        const int error = LastError();
        std::fclose(file);
        return Fail(path, temporary, error);
    }
    // The content reaches the disk before the name points at it.
    errno = 0;
    if (gSync(fileno(file)) != 0) {
        const int error = LastError();
        std::fclose(file);
        return Fail(path, temporary, error);
    }
    if (std::fclose(file) != 0)
        return Fail(path, temporary, LastError());

    // The folder is opened before the rename, so that once the target is replaced nothing is left
    // that could fail but its sync. The old file keeps a second name until the folder is synced, so a
    // failed sync can put it back.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Fail(path, temporary, LastError());
    const std::string kept = KeptPath(path);
    ::unlink(kept.c_str());
    const int linked = ::link(path.c_str(), kept.c_str()) == 0 ? 0 : LastError();
    const bool hadOld = linked == 0;
    const bool wasNew = linked == ENOENT;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = LastError();
        if (hadOld)
            ::unlink(kept.c_str());
        ::close(folder);
        return Fail(path, temporary, error);
    }
    errno = 0;
    int error = gSync(folder) == 0 ? 0 : LastError();
    // A file system that can't sync a folder at all (EINVAL) keeps its names as best it can.
    if (error == EINVAL)
        error = 0;
    if (error != 0 && !hadOld && !wasNew) {
        // No second name could be made for the old file, so there is nothing to put back.
        ::close(folder);
        Trace("File %s was saved but may not survive a crash (%s)", path.c_str(), std::strerror(error));
        return false;
    }
    if (error != 0) {
        if (hadOld)
            std::rename(kept.c_str(), path.c_str());
        else
            ::unlink(path.c_str());
        ::close(folder);
        return Fail(path, temporary, error);
    }
    if (hadOld)
        ::unlink(kept.c_str());
    ::close(folder);
    Failing().erase(path);
    return true;
}
