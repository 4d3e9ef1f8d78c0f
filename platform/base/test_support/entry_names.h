#ifndef BASE_TEST_SUPPORT_ENTRY_NAMES_H_
#define BASE_TEST_SUPPORT_ENTRY_NAMES_H_

#include <set>
#include <string>

#include "base/files/file_enumerator.h"
#include "base/files/file_path.h"

namespace base::test {

// The names of the entries of `directory` (files, directories and links as
// themselves), for spotting what a test left behind or removed.
inline std::set<std::string> EntryNames(const FilePath& directory) {
  std::set<std::string> names;
  FileEnumerator entries(directory, false,
                         FileEnumerator::FILES | FileEnumerator::DIRECTORIES |
                             FileEnumerator::SHOW_SYM_LINKS);
  for (FilePath path = entries.Next(); !path.empty(); path = entries.Next())
    names.insert(path.BaseName().value());
  return names;
}

}  // namespace base::test

#endif  // BASE_TEST_SUPPORT_ENTRY_NAMES_H_
