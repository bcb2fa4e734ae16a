#pragma once

#include <atomic>
#include <string>
#include <vector>

// A test program that links SyncRecorder.cpp sees every fsync() its code makes: the program's calls
// come to the test binary's fsync first and go on to the C library's.
namespace sync_recorder
{
// The file or folder each fsync() named when it ran, in order, since the last call.
std::vector<std::string> takeSynced();

// While set, fsync() records the call and fails with EIO without syncing, the way a lost network share
// or a full disk with delayed allocation refuses data only at the sync.
extern std::atomic<bool> refuseSync;
} // namespace sync_recorder
