#ifndef CONTENT_PUBLIC_BROWSER_POSIX_FILE_DESCRIPTOR_INFO_H_
#define CONTENT_PUBLIC_BROWSER_POSIX_FILE_DESCRIPTOR_INFO_H_

#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/posix/global_descriptors.h"

namespace content {

// The files a child process is started with besides its own channel, each
// under a key by which the child finds it (base::GlobalDescriptors). The
// launcher decides at which numbers they arrive.
class PosixFileDescriptorInfo {
 public:
  using Key = base::GlobalDescriptors::Key;

  PosixFileDescriptorInfo();
  PosixFileDescriptorInfo(const PosixFileDescriptorInfo&) = delete;
  PosixFileDescriptorInfo& operator=(const PosixFileDescriptorInfo&) = delete;
  ~PosixFileDescriptorInfo();

  // `fd` stays the caller's and stays open: the child gets a copy, taken
  // now, so the caller may close its own at any time. A descriptor that is
  // not open is refused with a log line.
  void Share(Key key, int fd);
  // The child gets `fd`; it is closed here once the child has it.
  void Transfer(Key key, base::ScopedFD fd);

  // A later entry for a key replaces the earlier one.
  const std::vector<std::pair<Key, base::ScopedFD>>& files() const {
    return files_;
  }
  std::vector<std::pair<Key, base::ScopedFD>> TakeFiles() {
    return std::move(files_);
  }

 private:
  std::vector<std::pair<Key, base::ScopedFD>> files_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_POSIX_FILE_DESCRIPTOR_INFO_H_
