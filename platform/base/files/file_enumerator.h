#ifndef BASE_FILES_FILE_ENUMERATOR_H_
#define BASE_FILES_FILE_ENUMERATOR_H_

#include <stdint.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/time/time.h"

namespace base {

// Lists the entries of a directory, optionally descending into
// subdirectories. Entries of one directory come in name order; "." and ".."
// are skipped unless INCLUDE_DOT_DOT is given. Blocks on the file system.
//
//   FileEnumerator e(dir, /*recursive=*/true, FileEnumerator::FILES, "*.json");
//   for (FilePath path = e.Next(); !path.empty(); path = e.Next()) ...
class FileEnumerator {
 public:
  class FileInfo {
   public:
    FileInfo();
    ~FileInfo();

    bool IsDirectory() const { return S_ISDIR(stat_.st_mode); }
    // The entry's name (no directory part).
    FilePath GetName() const { return filename_; }
    int64_t GetSize() const { return stat_.st_size; }
    Time GetLastModifiedTime() const;
    const stat_wrapper_t& stat() const { return stat_; }

   private:
    friend class FileEnumerator;
    stat_wrapper_t stat_;
    FilePath filename_;
  };

  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
    INCLUDE_DOT_DOT = 1 << 2,
    // Report symlinks as themselves (lstat) instead of what they point to;
    // symlinked directories are then not descended into.
    SHOW_SYM_LINKS = 1 << 4,
  };

  enum class FolderSearchPolicy {
    // Descend only into directories whose name matches the pattern.
    MATCH_ONLY,
    // Descend into every directory; the pattern only filters results.
    ALL,
  };

  enum class ErrorPolicy {
    // Unreadable directories are skipped.
    IGNORE_ERRORS,
    // The first unreadable directory ends the enumeration.
    STOP_ENUMERATION,
  };

  // `file_type` is a mask of FileType. `pattern` is an fnmatch() pattern
  // matched against entry names; empty matches everything.
  FileEnumerator(const FilePath& root_path, bool recursive, int file_type);
  FileEnumerator(const FilePath& root_path,
                 bool recursive,
                 int file_type,
                 const FilePath::StringType& pattern);
  FileEnumerator(const FilePath& root_path,
                 bool recursive,
                 int file_type,
                 const FilePath::StringType& pattern,
                 FolderSearchPolicy folder_search_policy);
  FileEnumerator(const FilePath& root_path,
                 bool recursive,
                 int file_type,
                 const FilePath::StringType& pattern,
                 FolderSearchPolicy folder_search_policy,
                 ErrorPolicy error_policy);
  FileEnumerator(const FileEnumerator&) = delete;
  FileEnumerator& operator=(const FileEnumerator&) = delete;
  ~FileEnumerator();

  // The next path (root_path joined with the entry's relative path), or an
  // empty path when done.
  FilePath Next();
  // Details of the entry last returned by Next().
  FileInfo GetInfo() const;
  // FILE_OK, or the error of the first directory that could not be read.
  File::Error GetError() const { return error_; }

 private:
  bool IsTypeMatched(bool is_dir) const;
  bool IsPatternMatched(const FilePath& name) const;
  // Reads one directory into directory_entries_. False if it is unreadable.
  bool ReadDirectory(const FilePath& source);

  FilePath root_path_;
  const bool recursive_;
  const int file_type_;
  FilePath::StringType pattern_;
  const FolderSearchPolicy folder_search_policy_;
  const ErrorPolicy error_policy_;
  File::Error error_ = File::FILE_OK;

  std::vector<FileInfo> directory_entries_;
  size_t current_directory_entry_ = 0;
  FilePath current_directory_;
  // Directories still to visit, depth first.
  std::vector<FilePath> pending_paths_;
  // (device, inode) of visited directories, against symlink cycles.
  std::set<std::pair<dev_t, ino_t>> visited_directories_;
};

}  // namespace base

#endif  // BASE_FILES_FILE_ENUMERATOR_H_
