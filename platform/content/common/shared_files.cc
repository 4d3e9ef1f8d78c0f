/*
 * Carries a set of key and descriptor pairs through the text of one command-line switch and back
 * into a table in the receiving process. The formatter writes whatever it is given; the checks sit
 * in the parser, which tests an entry for syntax, known key, open descriptor and repetition, in
 * that order, and drops it at the first failure. Registration feeds the switch to the parser and
 * stores what survives.
 */
#include "content/common/shared_files.h"

#include <fcntl.h>

#include <algorithm>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "content/public/common/content_switches.h"
#include "crash/crashpad.h"

namespace content {

namespace {

// The keys children look files up by; a file under any other key would
// only be an open descriptor nobody closes.
constexpr base::GlobalDescriptors::Key kKnownKeys[] = {
    crash_reporter::kCrashDumpSignal,
};

// Plain decimal digits only: no sign, no spaces, no overflow.
bool ParseDecimal(std::string_view text, int* value) {
  // The digit test turns "-5" away before the conversion sees it; the conversion then refuses
  // numbers too big for an int.
  return !text.empty() && base::ContainsOnlyChars(text, "0123456789") &&
         base::StringToInt(text, value);
}

}  // namespace

std::string FormatSharedFiles(const base::GlobalDescriptors::Mapping& files) {
  std::string value;
  for (const auto& [key, fd] : files) {
    if (!value.empty())
      value += ',';
    value += std::to_string(key) + ':' + std::to_string(fd);
  }
  return value;
}

base::GlobalDescriptors::Mapping ParseSharedFiles(std::string_view value) {
  base::GlobalDescriptors::Mapping files;
  for (std::string_view entry : base::SplitStringPiece(
           value, ",", base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL)) {
    const size_t colon = entry.find(':');
    int key = -1;
    int fd = -1;
    // The npos test has to come first: npos + 1 wraps to 0, so "57" without a colon would be read
    // whole as a descriptor. In "7:5:5" the second part is "5:5", which the digit test refuses.
    if (colon == std::string_view::npos ||
        !ParseDecimal(entry.substr(0, colon), &key) ||
        !ParseDecimal(entry.substr(colon + 1), &fd)) {
      LOG(WARNING) << "ignoring the shared file \"" << entry
                   << "\": not a key:descriptor pair";
      continue;
    }
    const auto known_key = static_cast<base::GlobalDescriptors::Key>(key);
    if (std::find(std::begin(kKnownKeys), std::end(kKnownKeys), known_key) ==
        std::end(kKnownKeys)) {
      LOG(WARNING) << "ignoring the shared file \"" << entry
                   << "\": unknown key";
      continue;
    }
    // F_GETFD changes nothing; it is a probe that fails when the number is not open.
    if (fd <= 2 || fcntl(fd, F_GETFD) == -1) {
      LOG(WARNING) << "ignoring the shared file \"" << entry
                   << "\": no such descriptor";
      continue;
    }
    // Only accepted entries are compared, so with a known key K, "K:1,K:5" still yields K:5 if 5
    // is open.
    if (std::any_of(files.begin(), files.end(), [&](const auto& file) {
          return file.first == known_key || file.second == fd;
        })) {
      LOG(WARNING) << "ignoring the shared file \"" << entry
                   << "\": given twice";
      continue;
    }
    files.emplace_back(known_key, fd);
  }
  return files;
}

void RegisterSharedFiles(const base::CommandLine& command_line) {
  if (!command_line.HasSwitch(switches::kSharedFiles))
    return;
  for (const auto& [key, fd] : ParseSharedFiles(
           command_line.GetSwitchValueASCII(switches::kSharedFiles))) {
    // OR-ing into the current flags keeps any other descriptor flag that is set.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    base::GlobalDescriptors::GetInstance()->Set(key, fd);
  }
}

}  // namespace content
