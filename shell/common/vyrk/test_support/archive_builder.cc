/*
 * Makes archives in memory for tests. The Add methods put a node into a tree of nested "files"
 * dictionaries by way of SetNode and ParentOf, and AddFile also appends the contents to one data
 * string whose length gives the next offset. Build turns the tree into JSON and frames it with
 * that data. The free functions do the framing alone, so a test can also wrap header text of its
 * own.
 */
#include "shell/common/vyrk/test_support/archive_builder.h"

#include <utility>

#include "base/check.h"
#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/strings/string_number_conversions.h"
#include "base/threading/thread_restrictions.h"

namespace kestrune::vyrk::test {

std::string EncodeUInt32(uint32_t value) {
  std::string bytes(4, '\0');
  // Shifting makes the byte order independent of the host: 0x01020304 gives 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

std::string SizeRecord(uint32_t header_record_size) {
  return EncodeUInt32(4) + EncodeUInt32(header_record_size);
}

std::string HeaderRecord(std::string_view json) {
  std::string payload = EncodeUInt32(static_cast<uint32_t>(json.size()));
  payload.append(json);
  // For "{}" the payload is 4 + 2 bytes, gets 2 zeros and ends at 8, so the whole record is 12
  // bytes. The outer "% 4" keeps a payload that already fits from gaining 4 more.
  payload.append((4 - payload.size() % 4) % 4, '\0');
  return EncodeUInt32(static_cast<uint32_t>(payload.size())) + payload;
}

std::string FrameArchive(std::string_view json, std::string_view data) {
  const std::string header = HeaderRecord(json);
  // The size includes the header record's own 4-byte prefix, so the data region starts at 8 +
  // header.size(): at 20 for "{}".
  std::string archive = SizeRecord(static_cast<uint32_t>(header.size()));
  archive.append(header);
  archive.append(data);
  return archive;
}

ArchiveBuilder::ArchiveBuilder() {
  root_.Set("files", base::Value::Dict());
}

ArchiveBuilder::~ArchiveBuilder() = default;

// Creates the missing directories on the way and returns the dictionary that the last component
// belongs in: for "a/b/c.txt" the "files" of "a/b", with `name` set to "c.txt".
base::Value::Dict& ArchiveBuilder::ParentOf(std::string_view path,
                                            std::string* name) {
  base::Value::Dict* dir = &root_;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos)
      break;
    const std::string component(path.substr(start, slash - start));
    base::Value::Dict* files = dir->FindDict("files");
    // A file or link node has no "files", so using one as a parent stops the test here.
    CHECK(files) << "not a directory in the fixture: " << path;
    base::Value::Dict* child = files->FindDict(component);
    if (!child) {
      base::Value::Dict node;
      node.Set("files", base::Value::Dict());
      child = &files->Set(component, std::move(node))->GetDict();
    }
    dir = child;
    start = slash + 1;
  }
  *name = std::string(path.substr(start));
  base::Value::Dict* files = dir->FindDict("files");
  CHECK(files) << "not a directory in the fixture: " << path;
  return *files;
}

void ArchiveBuilder::SetNode(std::string_view path, base::Value::Dict node) {
  std::string name;
  // An existing node at `path` is replaced, a directory along with its entries. Bytes already in
  // data_ stay, so the offsets of other files still hold.
  ParentOf(path, &name).Set(name, std::move(node));
}

ArchiveBuilder& ArchiveBuilder::AddFile(std::string_view path,
                                        std::string_view contents,
                                        bool executable) {
  base::Value::Dict node;
  node.Set("size", static_cast<int>(contents.size()));
  // Taken before the append, so it is where this file starts: after a first file of 5 bytes the
  // second gets "5".
  node.Set("offset", base::NumberToString(data_.size()));
  if (executable)
    node.Set("executable", true);
  data_.append(contents);
  SetNode(path, std::move(node));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddUnpackedFile(std::string_view path,
                                                uint32_t size,
                                                bool executable) {
  base::Value::Dict node;
  node.Set("size", static_cast<int>(size));
  node.Set("unpacked", true);
  if (executable)
    node.Set("executable", true);
  SetNode(path, std::move(node));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddLink(std::string_view path,
                                        std::string_view target) {
  base::Value::Dict node;
  node.Set("link", target);
  SetNode(path, std::move(node));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddDirectory(std::string_view path) {
  base::Value::Dict node;
  node.Set("files", base::Value::Dict());
  SetNode(path, std::move(node));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::AddRawNode(std::string_view path,
                                           std::string_view json) {
  // Also empty for valid JSON that is not an object.
  std::optional<base::Value::Dict> node = base::JSONReader::ReadDict(json);
  CHECK(node) << "fixture node does not parse: " << json;
  SetNode(path, std::move(*node));
  return *this;
}

std::string ArchiveBuilder::HeaderJson() const {
  std::optional<std::string> json = base::WriteJson(root_);
  CHECK(json);
  return *json;
}

std::string ArchiveBuilder::Build() const {
  return FrameArchive(HeaderJson(), data_);
}

bool ArchiveBuilder::WriteTo(const base::FilePath& path) const {
  base::ScopedAllowBlockingForTesting allow_blocking;
  return base::WriteFile(path, Build());
}

}  // namespace kestrune::vyrk::test
