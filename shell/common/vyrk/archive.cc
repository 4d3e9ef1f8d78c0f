#include "shell/common/vyrk/archive.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <uv.h>

#include <limits>
#include <utility>

#include "base/check.h"
#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/json/json_reader.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/strings/string_number_conversions.h"
#include "base/threading/thread_restrictions.h"
#include "shell/common/vyrk/scoped_temporary_file.h"

namespace kestrune::vyrk {

static_assert(static_cast<int>(Archive::FileType::kFile) == UV_DIRENT_FILE);
static_assert(static_cast<int>(Archive::FileType::kDirectory) == UV_DIRENT_DIR);
static_assert(static_cast<int>(Archive::FileType::kLink) == UV_DIRENT_LINK);

namespace {

// Enough for any sane tree, and it ends link cycles in the header.
constexpr int kMaxLinkHops = 40;

// The nesting limit of the header JSON.
constexpr size_t kMaxHeaderDepth = 200;

// The size record: a uint32 payload size (4) and the uint32 header size.
constexpr size_t kSizeRecordLength = 8;

uint32_t ReadLittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

// A pickle record is a uint32 payload size, padding to a multiple of 4, then
// the payload, which runs to the end of the record. Returns the payload.
std::optional<std::string_view> PicklePayload(std::string_view record) {
  if (record.size() < sizeof(uint32_t))
    return std::nullopt;
  const uint32_t payload_size = ReadLittleEndian32(record.data());
  if (payload_size > record.size() - sizeof(uint32_t))
    return std::nullopt;
  const size_t header_length = record.size() - payload_size;
  if (header_length % sizeof(uint32_t) != 0)
    return std::nullopt;
  return record.substr(header_length);
}

std::optional<uint32_t> PickleReadUInt32(std::string_view payload) {
  if (payload.size() < sizeof(uint32_t))
    return std::nullopt;
  return ReadLittleEndian32(payload.data());
}

// An int32 length followed by that many bytes.
std::optional<std::string_view> PickleReadString(std::string_view payload) {
  std::optional<uint32_t> raw_length = PickleReadUInt32(payload);
  if (!raw_length)
    return std::nullopt;
  const int32_t length = static_cast<int32_t>(*raw_length);
  if (length < 0 ||
      static_cast<size_t>(length) > payload.size() - sizeof(uint32_t)) {
    return std::nullopt;
  }
  return payload.substr(sizeof(uint32_t), static_cast<size_t>(length));
}

// Whether an entry of a header dictionary is kept in memory. The entries of
// a "files" dictionary are the children and all stay; of a node only the
// keys that lookups read are kept. The rest (chiefly the "integrity" records,
// most of a typical header) is checked by the parser but never built. A
// child that happens to be named "files" counts as a children dictionary
// and merely keeps more than it needs.
bool KeepHeaderKey(std::string_view dict_key, std::string_view key) {
  return dict_key == "files" || key == "files" || key == "link" ||
         key == "size" || key == "offset" || key == "unpacked" ||
         key == "executable";
}

std::string ReadFailureText(int bytes_read, int saved_errno) {
  if (bytes_read < 0)
    return base::safe_strerror(saved_errno);
  return "unexpected end of file";
}

// Non-empty components of an inner path. `trailing_separator` tells whether
// the path ended with "/", which only a directory satisfies.
std::vector<std::string_view> SplitInnerPath(std::string_view path,
                                             bool* trailing_separator) {
  std::vector<std::string_view> components;
  *trailing_separator = !path.empty() && path.back() == '/';
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    if (end > start)
      components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// Whether `name` can name one entry of a directory: a single non-empty path
// component. Header names that are not ("..", "a/b", a name with a NUL) are
// no entries: neither listed nor found.
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) ==
             std::string_view::npos;
}

// Link targets are paths from the archive's root. One with a "." or ".."
// component could lead out of the archive, and one that is not a string
// leads nowhere: either makes the link no entry.
bool IsLinkTarget(const base::Value& target) {
  if (!target.is_string())
    return false;
  const std::string& path = target.GetString();
  if (path.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    const std::string_view component(path.data() + start, end - start);
    if (component == "." || component == "..")
      return false;
    start = end + 1;
  }
  return true;
}

// Whether a child of a "files" dictionary is an entry at all; `link` is
// then its target when it is a link, else null.
bool IsEntry(const base::Value& value, const std::string** link) {
  if (!value.is_dict())
    return false;
  const base::Value* target = value.GetDict().Find("link");
  if (target && !IsLinkTarget(*target))
    return false;
  *link = target ? &target->GetString() : nullptr;
  return true;
}

// The inner path without empty components, usable below a real directory.
base::FilePath CleanRelativePath(std::string_view path) {
  bool trailing_separator;
  base::FilePath result;
  for (std::string_view component : SplitInnerPath(path, &trailing_separator))
    result = result.Append(component);
  return result;
}

// Opens without blocking on special files (a FIFO named like an archive
// would otherwise hang the open until a writer appears).
base::File OpenArchiveFile(const base::FilePath& path) {
  base::ScopedFD fd(HANDLE_EINTR(open(
      path.value().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
  if (!fd.is_valid())
    return base::File(base::File::OSErrorToFileError(errno));
  return base::File(std::move(fd));
}

}  // namespace

IntegrityPayload::IntegrityPayload() = default;
IntegrityPayload::IntegrityPayload(const IntegrityPayload& other) = default;
IntegrityPayload& IntegrityPayload::operator=(const IntegrityPayload& other) =
    default;
IntegrityPayload::~IntegrityPayload() = default;

Archive::FileInfo::FileInfo() = default;
Archive::FileInfo::FileInfo(const FileInfo& other) = default;
Archive::FileInfo& Archive::FileInfo::operator=(const FileInfo& other) =
    default;
Archive::FileInfo::~FileInfo() = default;

Archive::Archive(const base::FilePath& path) : path_(path) {
  base::ScopedAllowBlocking allow_blocking;
  file_ = OpenArchiveFile(path_);
  fd_ = file_.IsValid() ? file_.GetPlatformFile() : -1;
}

Archive::~Archive() {
  base::ScopedAllowBlocking allow_blocking;
  external_files_.clear();
  file_.Close();
}

bool Archive::Init() {
  CHECK(!initialized_) << "vyrk archive initialised twice";
  initialized_ = true;

  if (!file_.IsValid()) {
    if (file_.error_details() != base::File::FILE_ERROR_NOT_FOUND) {
      LOG(WARNING) << "Opening " << path_.value() << ": "
                   << base::File::ErrorToString(file_.error_details());
    }
    return false;
  }

  base::ScopedAllowBlocking allow_blocking;

  char size_record[kSizeRecordLength];
  int len = file_.Read(0, size_record, sizeof(size_record));
  int read_errno = errno;
  if (len != static_cast<int>(sizeof(size_record))) {
    LOG(ERROR) << "Failed to read header size from " << path_.value() << ": "
               << ReadFailureText(len, read_errno);
    return false;
  }

  std::optional<uint32_t> header_record_size;
  if (std::optional<std::string_view> payload =
          PicklePayload(std::string_view(size_record, sizeof(size_record)))) {
    header_record_size = PickleReadUInt32(*payload);
  }
  if (!header_record_size) {
    LOG(ERROR) << "Failed to parse header size from " << path_.value();
    return false;
  }

  // Bound the header by the real file before allocating for it; the sum
  // must also fit the 32-bit header size.
  const int64_t file_length = file_.GetLength();
  const uint32_t n = *header_record_size;
  if (file_length < static_cast<int64_t>(kSizeRecordLength) ||
      n > static_cast<uint64_t>(file_length) - kSizeRecordLength ||
      n > std::numeric_limits<uint32_t>::max() - kSizeRecordLength ||
      n > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    LOG(ERROR) << "Failed to read header from " << path_.value()
               << ": header of " << n << " bytes exceeds the file length of "
               << file_length;
    return false;
  }

  // Left uninitialised: every byte is read into it before use, and
  // zero-filling a header of megabytes first would cost as much again.
  std::unique_ptr<char[]> header_buffer(new char[n]);
  len = file_.Read(kSizeRecordLength, header_buffer.get(), static_cast<int>(n));
  read_errno = errno;
  if (len != static_cast<int>(n)) {
    LOG(ERROR) << "Failed to read header from " << path_.value() << ": "
               << ReadFailureText(len, read_errno);
    return false;
  }

  std::optional<std::string_view> json;
  const std::string_view header_record(header_buffer.get(), n);
  if (std::optional<std::string_view> payload = PicklePayload(header_record))
    json = PickleReadString(*payload);
  if (!json) {
    LOG(ERROR) << "Failed to parse header from " << path_.value();
    return false;
  }

  std::optional<base::Value> value = base::JSONReader::ReadFiltered(
      *json, base::JSON_PARSE_EXTENSIONS, kMaxHeaderDepth, KeepHeaderKey);
  if (!value || !value->is_dict()) {
    LOG(ERROR) << "Failed to parse header";
    return false;
  }

  header_size_ = static_cast<uint32_t>(kSizeRecordLength) + n;
  file_length_ = static_cast<uint64_t>(file_length);
  header_ = std::move(*value).TakeDict();
  return true;
}

const base::Value::Dict* Archive::Resolve(std::string_view path,
                                          bool follow_final,
                                          int* link_budget,
                                          std::string* real) const {
  const bool must_be_directory = !path.empty() && path.back() == '/';
  // No entry has a NUL in its name.
  if (path.find('\0') != std::string_view::npos)
    return nullptr;
  if (real)
    real->clear();
  const base::Value::Dict* node = &*header_;
  // The target of `node` when it is a link.
  const std::string* link = node->FindString("link");
  // Walks the non-empty components in place: lookups run for every file
  // read, so they allocate nothing unless the real path is asked for.
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    const std::string_view component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty())
      continue;
    if (component == "." || component == "..")
      return nullptr;
    if (link && !(node = FollowLinks(*link, link_budget, real)))
      return nullptr;
    const base::Value::Dict* children = node->FindDict("files");
    if (!children)
      return nullptr;
    const base::Value* child = children->Find(component);
    if (!child || !IsEntry(*child, &link))
      return nullptr;
    node = &child->GetDict();
    if (real) {
      if (!real->empty())
        real->push_back('/');
      real->append(component);
    }
  }
  // "link/" names what the link leads to, as on a POSIX file system.
  if (link && (follow_final || must_be_directory) &&
      !(node = FollowLinks(*link, link_budget, real))) {
    return nullptr;
  }
  if (must_be_directory && !node->FindDict("files"))
    return nullptr;
  return node;
}

const base::Value::Dict* Archive::FollowLinks(const std::string& target,
                                              int* link_budget,
                                              std::string* real) const {
  if (--*link_budget < 0)
    return nullptr;
  // The target's own last link, if any, is followed too.
  return Resolve(target, /*follow_final=*/true, link_budget, real);
}

bool Archive::FillFileInfo(const base::Value::Dict& node,
                           FileInfo* info) const {
  // A directory has no bytes of its own, whatever else it claims.
  if (node.contains("files"))
    return false;

  const base::Value* size = node.Find("size");
  if (!size || !size->is_int() || size->GetInt() < 0)
    return false;
  info->size = static_cast<uint32_t>(size->GetInt());

  if (std::optional<bool> unpacked = node.FindBool("unpacked")) {
    info->unpacked = *unpacked;
    if (*unpacked)
      return true;
  }

  const std::string* offset_string = node.FindString("offset");
  uint64_t offset;
  if (!offset_string || !base::StringToUint64(*offset_string, &offset))
    return false;
  // The bytes must lie inside the data region of the file as it was read.
  const uint64_t data_length = file_length_ - header_size_;
  if (offset > data_length || info->size > data_length - offset)
    return false;
  info->offset = offset + header_size_;

  if (std::optional<bool> executable = node.FindBool("executable"))
    info->executable = *executable;
  return true;
}

bool Archive::GetFileInfo(const base::FilePath& path, FileInfo* info) const {
  if (!header_)
    return false;
  int link_budget = kMaxLinkHops;
  const base::Value::Dict* node =
      Resolve(path.value(), /*follow_final=*/true, &link_budget, nullptr);
  return node && FillFileInfo(*node, info);
}

bool Archive::Stat(const base::FilePath& path,
                   Stats* stats,
                   bool follow_links) const {
  if (!header_)
    return false;
  int link_budget = kMaxLinkHops;
  const base::Value::Dict* node =
      Resolve(path.value(), follow_links, &link_budget, nullptr);
  if (!node)
    return false;
  if (node->contains("link")) {
    stats->type = FileType::kLink;
    return true;
  }
  if (node->contains("files")) {
    stats->type = FileType::kDirectory;
    return true;
  }
  return FillFileInfo(*node, stats);
}

bool Archive::Readdir(const base::FilePath& path,
                      std::vector<base::FilePath>* files) const {
  if (!header_)
    return false;
  int link_budget = kMaxLinkHops;
  const base::Value::Dict* node =
      Resolve(path.value(), /*follow_final=*/true, &link_budget, nullptr);
  const base::Value::Dict* children = node ? node->FindDict("files") : nullptr;
  if (!children)
    return false;
  // Only what a lookup of the name finds: a name that is not one component
  // would make a caller's path.join() of the directory and the name point
  // elsewhere, outside the archive even.
  const std::string* link;
  for (const auto [name, value] : *children) {
    if (IsEntryName(name) && IsEntry(value, &link))
      files->push_back(base::FilePath(name));
  }
  return true;
}

bool Archive::Realpath(const base::FilePath& path,
                       base::FilePath* realpath) const {
  if (!header_)
    return false;
  int link_budget = kMaxLinkHops;
  std::string real;
  if (!Resolve(path.value(), /*follow_final=*/true, &link_budget, &real))
    return false;
  *realpath = base::FilePath(std::move(real));
  return true;
}

bool Archive::Readlink(const base::FilePath& path,
                       base::FilePath* target) const {
  if (!header_)
    return false;
  int link_budget = kMaxLinkHops;
  const base::Value::Dict* node =
      Resolve(path.value(), /*follow_final=*/false, &link_budget, nullptr);
  const std::string* link = node ? node->FindString("link") : nullptr;
  if (!link)
    return false;
  *target = CleanRelativePath(*link);
  return true;
}

bool Archive::CopyFileOut(const base::FilePath& path, base::FilePath* out) {
  if (!header_)
    return false;

  base::AutoLock auto_lock(external_files_lock_);

  auto it = external_files_.find(path.value());
  if (it != external_files_.end()) {
    *out = it->second->path();
    return true;
  }

  FileInfo info;
  if (!GetFileInfo(path, &info))
    return false;

  if (info.unpacked) {
    // Named by the entry's real path: the side directory need not repeat
    // the links the archive holds.
    base::FilePath real;
    if (!Realpath(path, &real))
      return false;
    *out = path_.AddExtension("unpacked").Append(real);
    return true;
  }

  auto temp_file = std::make_unique<ScopedTemporaryFile>();
  if (!temp_file->InitFromFile(&file_, path.Extension(), info.offset, info.size,
                               info.integrity)) {
    return false;
  }
  if (info.executable) {
    base::ScopedAllowBlocking allow_blocking;
    if (!base::SetPosixFilePermissions(temp_file->path(), 0755))
      return false;
  }

  *out = temp_file->path();
  external_files_[path.value()] = std::move(temp_file);
  return true;
}

int Archive::GetUnsafeFD() const {
  return fd_;
}

}  // namespace kestrune::vyrk
