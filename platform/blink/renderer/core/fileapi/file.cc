/*
 * Builds files as blobs that also carry a name, a modification time and a relative path, and lists
 * of such files. A file starts at offset 0 and covers its whole buffer, and its type goes through
 * the same normalizing as a blob's.
 */
#include "blink/renderer/core/fileapi/file.h"

#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

File::File(std::shared_ptr<const std::string> data, size_t length,
           std::string type, std::string name, int64_t last_modified,
           std::string relative_path)
    : Blob(std::move(data), 0, length, std::move(type)),
      name_(std::move(name)),
      last_modified_(last_modified),
      relative_path_(std::move(relative_path)) {}

scoped_refptr<File> File::Create(std::string bytes, std::string name,
                                 const std::string& type,
                                 int64_t last_modified_ms,
                                 std::string relative_path) {
  // Taken before `bytes` is moved into the shared buffer, when its size is still known.
  size_t length = bytes.size();
  return scoped_refptr<File>(
      new File(std::make_shared<const std::string>(std::move(bytes)), length,
               NormalizeType(type), std::move(name), last_modified_ms,
               std::move(relative_path)));
}

scoped_refptr<FileList> FileList::Create(
    std::vector<scoped_refptr<File>> files) {
  return scoped_refptr<FileList>(new FileList(std::move(files)));
}

void FileList::Trace(ScriptWrappableVisitor& visitor) const {
  // Each file is reported to the visitor, so the list's references to them are visible to it.
  for (const auto& file : files_)
    visitor.Trace(file.get());
}

}  // namespace blink
