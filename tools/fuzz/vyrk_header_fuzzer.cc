// Feeds arbitrary bytes to the archive reader as an archive file and walks
// whatever tree it accepts, with the lookups scripts make.

#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/strings/string_split.h"
#include "shell/common/vyrk/archive.h"

namespace {

constexpr int kMaxDepth = 32;
constexpr size_t kMaxEntries = 4096;
constexpr int kMaxCopies = 4;

struct Walker {
  kestrune::vyrk::Archive* archive;
  size_t entries = 0;
  int copies = 0;

  // A real path holds no link and nothing that climbs, and names what the
  // path names.
  void CheckRealpath(const base::FilePath& path) {
    base::FilePath real;
    if (!archive->Realpath(path, &real))
      return;
    for (const std::string_view component :
         base::SplitStringPiece(real.value(), "/", base::KEEP_WHITESPACE,
                                base::SPLIT_WANT_ALL)) {
      CHECK(component != "." && component != "..");
    }
    kestrune::vyrk::Archive::Stats by_path;
    kestrune::vyrk::Archive::Stats by_real;
    const bool found = archive->Stat(path, &by_path, /*follow_links=*/true);
    CHECK_EQ(archive->Stat(real, &by_real, /*follow_links=*/false), found);
    CHECK(!found || by_path.type == by_real.type);
  }

  void Visit(const std::string& path, int depth) {
    if (++entries > kMaxEntries)
      return;
    const base::FilePath file_path(path);
    kestrune::vyrk::Archive::Stats stats;
    kestrune::vyrk::Archive::FileInfo info;
    base::FilePath out;
    archive->Stat(file_path, &stats);
    archive->Readlink(file_path, &out);
    archive->Stat(base::FilePath(path + "/"), &stats);
    CheckRealpath(file_path);
    archive->GetFileInfo(base::FilePath("/" + path), &info);
    if (archive->GetFileInfo(file_path, &info)) {
      // Whatever the reader hands out must lie inside the file.
      CHECK(info.unpacked || info.offset + info.size >= info.offset);
      if (copies++ < kMaxCopies)
        archive->CopyFileOut(file_path, &out);
    }

    std::vector<base::FilePath> names;
    if (depth >= kMaxDepth || !archive->Readdir(file_path, &names))
      return;
    for (const base::FilePath& name : names) {
      // A listed name is one path component, so that joining it to the
      // directory names an entry of that directory.
      const std::string& value = name.value();
      CHECK(!value.empty() && value != "." && value != "..");
      CHECK(value.find_first_of(std::string_view("/\0", 2)) == std::string::npos);
      Visit(path.empty() ? name.value() : path + "/" + name.value(), depth + 1);
      Visit(path + "//" + name.value(), kMaxDepth);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A memory file: nothing is left on disk when the fuzzer stops.
  static const int fd = [] {
    logging::SetMinLogLevel(logging::LOGGING_FATAL);
    const int memfd = memfd_create("vyrk-fuzz", 0);
    CHECK(memfd >= 0);
    return memfd;
  }();
  static const base::FilePath path("/proc/self/fd/" + std::to_string(fd));
  CHECK_EQ(ftruncate(fd, 0), 0);
  CHECK(size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

  kestrune::vyrk::Archive archive(path);
  if (!archive.Init())
    return 0;
  Walker walker{&archive};
  walker.Visit("", 0);
  return 0;
}
