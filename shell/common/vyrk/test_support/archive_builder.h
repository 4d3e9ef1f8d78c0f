#ifndef SHELL_COMMON_VYRK_TEST_SUPPORT_ARCHIVE_BUILDER_H_
#define SHELL_COMMON_VYRK_TEST_SUPPORT_ARCHIVE_BUILDER_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/values.h"

namespace kestrune::vyrk::test {

// Little-endian uint32.
std::string EncodeUInt32(uint32_t value);

// The 8-byte size record that starts every archive: payload size 4 and the
// byte size of the header record.
std::string SizeRecord(uint32_t header_record_size);

// The header record as an archive writer makes it: payload size, string
// length, the text and zero padding to a multiple of 4.
std::string HeaderRecord(std::string_view json);

// A complete archive: both records followed by the data region.
std::string FrameArchive(std::string_view json, std::string_view data);

// Builds archive fixtures entry by entry. Parent directories are added as
// needed; packed bytes are appended to the data region in the order the
// files are added.
class ArchiveBuilder {
 public:
  ArchiveBuilder();
  ArchiveBuilder(const ArchiveBuilder&) = delete;
  ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;
  ~ArchiveBuilder();

  ArchiveBuilder& AddFile(std::string_view path,
                          std::string_view contents,
                          bool executable = false);
  // Listed in the header, bytes in the side directory (not created here).
  ArchiveBuilder& AddUnpackedFile(std::string_view path,
                                  uint32_t size,
                                  bool executable = false);
  ArchiveBuilder& AddLink(std::string_view path, std::string_view target);
  ArchiveBuilder& AddDirectory(std::string_view path);
  // A node given as JSON text, for malformed or hostile entries. The text
  // must parse.
  ArchiveBuilder& AddRawNode(std::string_view path, std::string_view json);

  // Offset of the next packed file within the data region.
  uint64_t data_size() const { return data_.size(); }

  std::string HeaderJson() const;
  std::string Build() const;
  // Writes Build() to `path`; false on failure.
  bool WriteTo(const base::FilePath& path) const;

 private:
  base::Value::Dict& ParentOf(std::string_view path, std::string* name);
  void SetNode(std::string_view path, base::Value::Dict node);

  base::Value::Dict root_;
  std::string data_;
};

}  // namespace kestrune::vyrk::test

#endif  // SHELL_COMMON_VYRK_TEST_SUPPORT_ARCHIVE_BUILDER_H_
