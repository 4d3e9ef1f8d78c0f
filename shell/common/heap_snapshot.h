#ifndef SHELL_COMMON_HEAP_SNAPSHOT_H_
#define SHELL_COMMON_HEAP_SNAPSHOT_H_

#include "v8-profiler.h"

namespace base {
class File;
class FilePath;
}  // namespace base

namespace v8 {
class Isolate;
}

namespace kestrune {

// Feeds the engine's serialized snapshot into an open file, at the file's
// current position. Any short write aborts the serialization, so a
// truncated snapshot is never mistaken for a complete one.
class HeapSnapshotOutputStream : public v8::OutputStream {
 public:
  // `file` is not owned and must outlive the stream.
  explicit HeapSnapshotOutputStream(base::File* file);
  HeapSnapshotOutputStream(const HeapSnapshotOutputStream&) = delete;
  HeapSnapshotOutputStream& operator=(const HeapSnapshotOutputStream&) = delete;
  ~HeapSnapshotOutputStream() override;

  // v8::OutputStream:
  void EndOfStream() override;
  int GetChunkSize() override;
  WriteResult WriteAsciiChunk(char* data, int size) override;

  // True once the engine has delivered the whole stream.
  bool IsComplete() const { return complete_; }

 private:
  base::File* const file_;
  bool complete_ = false;
};

// Writes a heap snapshot of `isolate` into `file` in the engine's JSON
// snapshot format. False for an invalid file (no snapshot is taken then),
// when the engine gives no snapshot, or when any write falls short; the file
// then holds a partial snapshot. The file stays open either way.
bool TakeHeapSnapshot(v8::Isolate* isolate, base::File* file);

// Writes a heap snapshot of `isolate` to `path`, replacing the file there
// only when the whole snapshot was written: the data goes to a new file in
// the same directory that is renamed over `path` at the end, so a failure at
// any point (unopenable path, full disk, no snapshot) leaves an existing
// file as it was. An existing file's permission bits are kept; a symbolic
// link at `path` is followed and its target replaced. Blocking.
bool WriteHeapSnapshotToPath(v8::Isolate* isolate, const base::FilePath& path);

}  // namespace kestrune

#endif  // SHELL_COMMON_HEAP_SNAPSHOT_H_
