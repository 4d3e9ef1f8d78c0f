#ifndef CRASH_CRASH_KEY_SNAPSHOT_H_
#define CRASH_CRASH_KEY_SNAPSHOT_H_

#include <stddef.h>

#include <string_view>

// A copy of the process's crash keys, kept pre-formatted as dump records in
// fixed storage, so that the crash handler can write them without taking
// the key table's lock or allocating. Two buffers: updates fill the one not
// published and then publish it; a reader (the crash handler) announces
// itself first, and while any reader is active updates are skipped, so the
// buffer it reads is never rewritten under it.
namespace crash_reporter::internal {

// Room for the key records of one snapshot. Keys past it are left out and
// the snapshot ends with a "crash-keys-truncated" record.
inline constexpr size_t kCrashKeySnapshotSize = 256 * 1024;

// Re-reads the key table into the snapshot. Not for signal handlers.
void UpdateCrashKeySnapshot();

// Signal-safe. Announces a reader and returns the newest complete
// snapshot. A crash handler never ends its read (the process dies); other
// readers call EndCrashKeySnapshotRead() when done.
void BeginCrashKeySnapshotRead(const char** data, size_t* size);
void EndCrashKeySnapshotRead();
// In a child just forked: no reader exists there, whatever the parent was
// doing.
void ResetCrashKeySnapshotReadersAfterFork();

// Size limits written beside each key. The key table does not report
// them, so the embedder names them: per key name, and a default for the
// rest (0: unknown).
void SetCrashKeyLengthLimit(std::string_view name, size_t limit);
void SetDefaultCrashKeyLengthLimit(size_t limit);

}  // namespace crash_reporter::internal

#endif  // CRASH_CRASH_KEY_SNAPSHOT_H_
