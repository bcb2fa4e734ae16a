/*
 * Puts an fsync() in front of the C library's that notes the path behind each descriptor in a
 * mutex-guarded list, then fails or forwards the call as refuseSync says.
 */
#include "SyncRecorder.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace sync_recorder
{
namespace
{
std::mutex syncedMutex;
std::vector<std::string> syncedPaths;
} // namespace

std::atomic<bool> refuseSync{false};

std::vector<std::string> takeSynced()
{
    const std::lock_guard<std::mutex> lock(syncedMutex);
    return std::exchange(syncedPaths, {});
}
} // namespace sync_recorder

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    // RTLD_NEXT skips this definition, which would otherwise call itself.
    static const auto real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    char path[PATH_MAX] = {};
    const auto length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
    {
        const std::lock_guard<std::mutex> lock(sync_recorder::syncedMutex);
        // readlink() returns -1 on failure; an empty path is then recorded, so entries still match
        // calls one for one.
        sync_recorder::syncedPaths.emplace_back(path, length > 0 ? (size_t)length : 0);
    }
    if (sync_recorder::refuseSync.load())
    {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
