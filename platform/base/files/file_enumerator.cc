/*
 * Walks a directory tree lazily, loading one directory at a time. Next() steps through
 * directory_entries_; when these run out it pops a directory from pending_paths_, has
 * ReadDirectory() fill and sort the entries, queues subdirectories, and then filters out what the
 * caller did not ask for. A directory's own matches therefore come before anything from its
 * subdirectories. visited_directories_ stops symlink cycles, and error_ holds the first error met
 * while opening or reading a directory.
 */
#include "base/files/file_enumerator.h"

#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <string.h>

#include <algorithm>

#include "base/threading/thread_restrictions.h"

namespace base {

FileEnumerator::FileInfo::FileInfo() {
  // stat_ has no initializer of its own; zeroed, it makes an empty FileInfo report size 0 and not
  // a directory.
  memset(&stat_, 0, sizeof(stat_));
}

FileEnumerator::FileInfo::~FileInfo() = default;

Time FileEnumerator::FileInfo::GetLastModifiedTime() const {
  return Time::FromTimeSpec(stat_.st_mtim);
}

// The empty pattern matches every name, so MATCH_ONLY holds nothing back when recursing.
FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type)
    : FileEnumerator(root_path,
                     recursive,
                     file_type,
                     FilePath::StringType(),
                     FolderSearchPolicy::MATCH_ONLY) {}

// With MATCH_ONLY a recursive search for "*.txt" does not enter a directory called "sub", so
// "sub/c.txt" is not found; pass FolderSearchPolicy::ALL to reach it.
FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type,
                               const FilePath::StringType& pattern)
    : FileEnumerator(root_path,
                     recursive,
                     file_type,
                     pattern,
                     FolderSearchPolicy::MATCH_ONLY) {}

FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type,
                               const FilePath::StringType& pattern,
                               FolderSearchPolicy folder_search_policy)
    : FileEnumerator(root_path,
                     recursive,
                     file_type,
                     pattern,
                     folder_search_policy,
                     ErrorPolicy::IGNORE_ERRORS) {}

// Only queues the root; the disk is first touched by Next(), so a missing root shows up in
// GetError() after that call. An empty root queues nothing and the enumeration is finished from
// the start.
FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type,
                               const FilePath::StringType& pattern,
                               FolderSearchPolicy folder_search_policy,
                               ErrorPolicy error_policy)
    : root_path_(root_path),
      recursive_(recursive),
      file_type_(file_type),
      pattern_(pattern),
      folder_search_policy_(folder_search_policy),
      error_policy_(error_policy) {
  // INCLUDE_DOT_DOT alone would list only "..".
  if (!root_path_.empty())
    pending_paths_.push_back(root_path_);
}

FileEnumerator::~FileEnumerator() = default;

FilePath FileEnumerator::Next() {
  ScopedBlockingCall scoped_blocking_call(FROM_HERE, BlockingType::MAY_BLOCK);

  // On the first call this gives 1 against an empty list, which enters the loop and loads the
  // root.
  ++current_directory_entry_;
  // Move on to the next pending directory once the current one is used up.
  while (current_directory_entry_ >= directory_entries_.size()) {
    if (pending_paths_.empty())
      return FilePath();

    // The back of the vector is the top of a stack, which makes the walk depth first.
    current_directory_ = pending_paths_.back();
    pending_paths_.pop_back();
    directory_entries_.clear();
    current_directory_entry_ = 0;
    if (!ReadDirectory(current_directory_)) {
      if (error_policy_ == ErrorPolicy::STOP_ENUMERATION) {
        pending_paths_.clear();
        return FilePath();
      }
      // The list is empty and the index 0, so the loop condition holds and the next pending
      // directory is tried.
      continue;
    }

    // Queue subdirectories in reverse so they are visited in name order.
    if (recursive_) {
      std::vector<FilePath> subdirectories;
      // Must run before the filtering below: with FILES alone the directories are about to be
      // erased, yet they still have to be descended into.
      for (const FileInfo& info : directory_entries_) {
        const FilePath full_path = current_directory_.Append(info.filename_);
        if (!info.IsDirectory() ||
            info.filename_.value() == FilePath::kParentDirectory) {
          continue;
        }
        if (folder_search_policy_ == FolderSearchPolicy::MATCH_ONLY &&
            !IsPatternMatched(info.filename_)) {
          continue;
        }
        // Marked when queued rather than when read, so two links to one directory in the same
        // listing queue it once, under the name that sorts first.
        if (!visited_directories_.insert({info.stat_.st_dev, info.stat_.st_ino})
                 .second) {
          continue;
        }
        subdirectories.push_back(full_path);
      }
      pending_paths_.insert(pending_paths_.end(), subdirectories.rbegin(),
                            subdirectories.rend());
    }

    // Keep only what the caller asked for.
    std::erase_if(directory_entries_, [this](const FileInfo& info) {
      // ".." depends on its flag alone; neither the type bits nor the pattern apply to it.
      const bool is_dot_dot =
          info.filename_.value() == FilePath::kParentDirectory;
      if (is_dot_dot)
        return !(file_type_ & INCLUDE_DOT_DOT);
      return !IsTypeMatched(info.IsDirectory()) ||
             !IsPatternMatched(info.filename_);
    });
  }
  return current_directory_.Append(
      directory_entries_[current_directory_entry_].filename_);
}

FileEnumerator::FileInfo FileEnumerator::GetInfo() const {
  // Covers calls before the first Next() and after the last, when no entry is current.
  if (current_directory_entry_ >= directory_entries_.size())
    return FileInfo();
  return directory_entries_[current_directory_entry_];
}

bool FileEnumerator::IsTypeMatched(bool is_dir) const {
  // Whatever is not a directory counts as a file, including symlinks seen through lstat().
  return (file_type_ & (is_dir ? DIRECTORIES : FILES)) != 0;
}

bool FileEnumerator::IsPatternMatched(const FilePath& name) const {
  // FNM_NOESCAPE makes a backslash an ordinary character. FNM_PERIOD is not given, so "*" also
  // matches names starting with a dot.
  return pattern_.empty() ||
         fnmatch(pattern_.c_str(), name.value().c_str(), FNM_NOESCAPE) == 0;
}

bool FileEnumerator::ReadDirectory(const FilePath& source) {
  DIR* dir = opendir(source.value().c_str());
  if (!dir) {
    if (error_ == File::FILE_OK)
      error_ = File::GetLastFileError();
    return false;
  }
  // The root itself counts as visited, so a link back to it is not
  // followed.
  if (source == root_path_) {
    stat_wrapper_t root_stat;
    if (stat(source.value().c_str(), &root_stat) == 0)
      visited_directories_.insert({root_stat.st_dev, root_stat.st_ino});
  }

  const bool show_links = file_type_ & SHOW_SYM_LINKS;
  while (true) {
    // readdir() returns null both at the end and on error; only errno tells them apart, so it is
    // cleared before each call. After an error the entries read so far are kept and true is still
    // returned.
    errno = 0;
    struct dirent* dent = readdir(dir);
    if (!dent) {
      if (errno != 0 && error_ == File::FILE_OK)
        error_ = File::GetLastFileError();
      break;
    }
    if (strcmp(dent->d_name, ".") == 0)
      continue;
    if (strcmp(dent->d_name, "..") == 0 && !(file_type_ & INCLUDE_DOT_DOT))
      continue;

    FileInfo info;
    info.filename_ = FilePath(dent->d_name);
    const FilePath full_name = source.Append(dent->d_name);
    int ret = show_links ? lstat(full_name.value().c_str(), &info.stat_)
                         : stat(full_name.value().c_str(), &info.stat_);
    // If neither call yields data the entry stays listed with zeroed details, and thus passes as a
    // file of size 0.
    if (ret < 0) {
      // A dangling symlink: report the link itself.
      if (!(errno == ENOENT &&
            lstat(full_name.value().c_str(), &info.stat_) == 0))
        memset(&info.stat_, 0, sizeof(info.stat_));
    }
    directory_entries_.push_back(std::move(info));
  }
  closedir(dir);

  // readdir() promises no order; sorting here gives Next() its name order, for results and for
  // queued subdirectories.
  std::sort(directory_entries_.begin(), directory_entries_.end(),
            [](const FileInfo& a, const FileInfo& b) {
              return a.filename_ < b.filename_;
            });
  return true;
}

}  // namespace base
