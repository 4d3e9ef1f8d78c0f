#ifndef CONTENT_COMMON_SHARED_FILES_H_
#define CONTENT_COMMON_SHARED_FILES_H_

#include <string>
#include <string_view>

#include "base/posix/global_descriptors.h"

namespace base {
class CommandLine;
}

namespace content {

// The value of the switch that tells a child which of its descriptors holds
// which file the browser shared with it: "key:fd,key:fd..." in decimal.
std::string FormatSharedFiles(const base::GlobalDescriptors::Mapping& files);

// The entries of such a value that a child takes: a key it knows, a
// descriptor above the standard streams that is open, each key and each
// descriptor once (the first entry wins). Every other entry is skipped
// with a log line; nothing in the value can do more than that.
base::GlobalDescriptors::Mapping ParseSharedFiles(std::string_view value);

// Child start-up: registers the entries of the switch in
// base::GlobalDescriptors and makes them close-on-exec, so that what the
// child starts in turn gets them only when it is handed them explicitly.
void RegisterSharedFiles(const base::CommandLine& command_line);

}  // namespace content

#endif  // CONTENT_COMMON_SHARED_FILES_H_
