/*
 * Declares a blob that also carries a name, a modification time and a relative path, and the list
 * type that hands such files to script. Both are reference-counted, get their contents at
 * construction and offer no setters. The list holds a reference to each of its files, so a file in
 * it lives at least as long as the list.
 */
#ifndef BLINK_RENDERER_CORE_FILEAPI_FILE_H_
#define BLINK_RENDERER_CORE_FILEAPI_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "blink/renderer/core/fileapi/blob.h"

namespace blink {

// A blob with a name: made by script, or holding the bytes of a file the
// user chose (read by the browser, which alone touches the disk).
class File final : public Blob {
 public:
  static scoped_refptr<File> Create(std::string bytes, std::string name,
                                    const std::string& type,
                                    int64_t last_modified_ms,
                                    std::string relative_path = {});
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& name() const { return name_; }
  int64_t lastModified() const { return last_modified_; }
  const std::string& webkitRelativePath() const { return relative_path_; }

 private:
  // The bytes come as a shared pointer to const with their length beside it, so constructing a
  // file needs no copy of them.
  File(std::shared_ptr<const std::string> data, size_t length,
       std::string type, std::string name, int64_t last_modified,
       std::string relative_path);
  std::string name_;
  int64_t last_modified_;
  std::string relative_path_;
};

class FileList final : public ScriptWrappable {
 public:
  static scoped_refptr<FileList> Create(
      std::vector<scoped_refptr<File>> files = {});
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  unsigned length() const { return static_cast<unsigned>(files_.size()); }
  // An index at or past the end gives null: with two files, item(2) is null. The pointer is
  // borrowed from the list's own reference, so a caller that outlives the list must take a
  // reference.
  File* item(unsigned index) const {
    return index < files_.size() ? files_[index].get() : nullptr;
  }
  const std::vector<scoped_refptr<File>>& files() const { return files_; }

 private:
  explicit FileList(std::vector<scoped_refptr<File>> files)
      : files_(std::move(files)) {}
  std::vector<scoped_refptr<File>> files_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FILEAPI_FILE_H_
