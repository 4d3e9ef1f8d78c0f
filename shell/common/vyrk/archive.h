#ifndef SHELL_COMMON_VYRK_ARCHIVE_H_
#define SHELL_COMMON_VYRK_ARCHIVE_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/synchronization/lock.h"
#include "base/values.h"

namespace kestrune::vyrk {

class ScopedTemporaryFile;

enum class HashAlgorithm {
  kSHA256,
  kNone,
};

// Digest of one packed file. `hash` covers the whole file; `blocks` holds
// the digest of each consecutive `block_size` slice of it.
struct IntegrityPayload {
  IntegrityPayload();
  IntegrityPayload(const IntegrityPayload& other);
  IntegrityPayload& operator=(const IntegrityPayload& other);
  ~IntegrityPayload();

  HashAlgorithm algorithm = HashAlgorithm::kNone;
  std::string hash;  // Lower-case hexadecimal.
  uint32_t block_size = 0;
  std::vector<std::string> blocks;
};

// Reader of one archive file: a pickled JSON header that describes the
// tree, followed by the bytes of the packed files.
//
// The file is untrusted. Every size and offset in it is checked against the
// real file length before anything is allocated or read, so a damaged or
// hostile archive makes lookups fail instead of crashing the process.
//
// Inner paths are relative to the archive root, separated by "/". Empty
// components are ignored as on a POSIX file system ("a//b" is "a/b"), a
// trailing "/" only matches a directory, and "." or ".." never match.
// Links hold a path from the root; links are followed through any number
// of components, up to a fixed number of hops.
//
// Header names that are not a single component, and links whose target
// could leave the archive, are no entries: listings leave them out and
// lookups do not find them.
class Archive {
 public:
  struct FileInfo {
    FileInfo();
    FileInfo(const FileInfo& other);
    FileInfo& operator=(const FileInfo& other);
    ~FileInfo();

    bool unpacked = false;
    bool executable = false;
    uint32_t size = 0;
    // Absolute position of the first byte in the archive file; 0 for
    // unpacked files.
    uint64_t offset = 0;
    // Never filled by this reader; acted on by the readers that get it.
    std::optional<IntegrityPayload> integrity;
  };

  // The numbers are libuv's directory-entry types, which scripts compare
  // against the file-system constants.
  enum class FileType : int {
    kFile = 1,
    kDirectory = 2,
    kLink = 3,
  };

  struct Stats : public FileInfo {
    FileType type = FileType::kFile;
  };

  // Opens the file at once; nothing is read until Init().
  explicit Archive(const base::FilePath& path);
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  virtual ~Archive();

  // Reads and checks the header. Must be called exactly once, before any
  // lookup; on false the archive stays unusable and every lookup fails.
  bool Init();

  // Size and position of a file; links are followed.
  bool GetFileInfo(const base::FilePath& path, FileInfo* info) const;
  // The entry's type, and for a file its size and position. Links on the
  // way are followed; a link in the last component is reported as a link
  // unless `follow_links` (a path that ends with "/" names what it leads
  // to either way).
  bool Stat(const base::FilePath& path,
            Stats* stats,
            bool follow_links = false) const;
  // Names of the entries of a directory, in ascending byte order.
  bool Readdir(const base::FilePath& path,
               std::vector<base::FilePath>* files) const;
  // The path of the entry with every link on the way resolved.
  bool Realpath(const base::FilePath& path, base::FilePath* realpath) const;
  // The target of a link, as a path from the root; false for anything that
  // is not a link.
  bool Readlink(const base::FilePath& path, base::FilePath* target) const;
  // A real file with the entry's bytes: the file in the side directory for
  // an unpacked entry, else a temporary copy kept as long as this object.
  bool CopyFileOut(const base::FilePath& path, base::FilePath* out);

  // Shared by every user of this archive: read only with positional reads.
  // -1 when the file could not be opened.
  int GetUnsafeFD() const;

  const base::FilePath& path() const { return path_; }

 private:
  // The entry `path` names, or null. Links in the middle of the path are
  // followed, a link in the last component only with `follow_final`; every
  // link taken counts against `link_budget`, which ends cycles. `real`, when
  // given, receives the entry's path with the links resolved.
  const base::Value::Dict* Resolve(std::string_view path,
                                   bool follow_final,
                                   int* link_budget,
                                   std::string* real) const;
  // The entry a link with this target leads to, through any further links.
  const base::Value::Dict* FollowLinks(const std::string& target,
                                       int* link_budget,
                                       std::string* real) const;
  bool FillFileInfo(const base::Value::Dict& node, FileInfo* info) const;

  bool initialized_ = false;
  const base::FilePath path_;
  base::File file_;
  int fd_ = -1;
  uint32_t header_size_ = 0;
  // Length of the file when the header was read; every entry must lie
  // inside it.
  uint64_t file_length_ = 0;
  std::optional<base::Value::Dict> header_;

  base::Lock external_files_lock_;
  std::unordered_map<std::string, std::unique_ptr<ScopedTemporaryFile>>
      external_files_;
};

}  // namespace kestrune::vyrk

#endif  // SHELL_COMMON_VYRK_ARCHIVE_H_
