/*
 * Streams a V8 heap snapshot as JSON into a file, either one the caller has open or one named by
 * path. The path variant settles what the destination really is, lets TakeHeapSnapshot fill a
 * temporary file, and swaps that in as its last step. Serialize returns nothing, so success
 * travels back through the stream's completion flag.
 */
#include "shell/common/heap_snapshot.h"

#include <sys/stat.h>

#include <utility>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "v8-isolate.h"

namespace kestrune {

namespace {

// Deletes a heap snapshot when leaving the scope, whatever the outcome: the
// isolate's profiler would keep it (and its memory) otherwise.
class ScopedHeapSnapshot {
 public:
  explicit ScopedHeapSnapshot(const v8::HeapSnapshot* snapshot)
      : snapshot_(snapshot) {}
  ScopedHeapSnapshot(const ScopedHeapSnapshot&) = delete;
  ScopedHeapSnapshot& operator=(const ScopedHeapSnapshot&) = delete;
  ~ScopedHeapSnapshot() {
    if (snapshot_)
      const_cast<v8::HeapSnapshot*>(snapshot_)->Delete();
  }

  const v8::HeapSnapshot* get() const { return snapshot_; }

 private:
  const v8::HeapSnapshot* const snapshot_;
};

}  // namespace

HeapSnapshotOutputStream::HeapSnapshotOutputStream(base::File* file)
    : file_(file) {}

HeapSnapshotOutputStream::~HeapSnapshotOutputStream() = default;

// V8 does not call this after a chunk returned kAbort, so the flag stays false for a truncated
// snapshot.
void HeapSnapshotOutputStream::EndOfStream() {
  complete_ = true;
}

int HeapSnapshotOutputStream::GetChunkSize() {
  return 65536;
}

v8::OutputStream::WriteResult HeapSnapshotOutputStream::WriteAsciiChunk(
    char* data,
    int size) {
  if (size < 0)
    return kAbort;
  const int written = file_->WriteAtCurrentPos(data, size);
  // A failed write returns -1, which differs from `size` just as a short count does.
  return written == size ? kContinue : kAbort;
}

bool TakeHeapSnapshot(v8::Isolate* isolate, base::File* file) {
  if (!isolate || !file || !file->IsValid())
    return false;

  ScopedHeapSnapshot snapshot(isolate->GetHeapProfiler()->TakeHeapSnapshot());
  if (!snapshot.get())
    return false;

  HeapSnapshotOutputStream stream(file);
  snapshot.get()->Serialize(&stream, v8::HeapSnapshot::kJSON);
  return stream.IsComplete();
}

bool WriteHeapSnapshotToPath(v8::Isolate* isolate, const base::FilePath& path) {
  if (path.empty() || path.EndsWithSeparator())
    return false;

  // Write through a link rather than replacing the link itself.
  base::FilePath target = path;
  // Resolving needs an existing target, so a dangling link gives an empty path and is refused.
  if (base::IsLink(path)) {
    target = base::MakeAbsoluteFilePath(path);
    if (target.empty())
      return false;
  }

  // Only regular files are replaced; a directory (or a device) at the path
  // is not ours to swap out.
  struct stat existing;
  const bool exists = stat(target.value().c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode))
    return false;

  base::FilePath temp_path;
  // The same directory keeps the final rename within one file system.
  base::ScopedFD temp_fd =
      base::CreateAndOpenFdForTemporaryFileInDir(target.DirName(), &temp_path);
  if (!temp_fd.is_valid())
    return false;
  base::File temp_file(std::move(temp_fd));

  bool ok = TakeHeapSnapshot(isolate, &temp_file);
  // Set before the rename, so the new file never appears under its final name with other
  // permissions. The mask drops the file type: 0100640 becomes 0640.
  if (ok && exists)
    ok = fchmod(temp_file.GetPlatformFile(), existing.st_mode & 07777) == 0;
  temp_file.Close();
  if (ok)
    ok = base::ReplaceFile(temp_path, target, nullptr);
  if (!ok)
    base::DeleteFile(temp_path);
  return ok;
}

}  // namespace kestrune
