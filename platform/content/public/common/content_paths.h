#ifndef CONTENT_PUBLIC_COMMON_CONTENT_PATHS_H_
#define CONTENT_PUBLIC_COMMON_CONTENT_PATHS_H_

// Path keys of the content layer, served through base::PathService once
// RegisterPathProvider() has run (the content main does so).
namespace base {
class FilePath;
}

namespace content {

inline constexpr int PATH_START = 4000;

// The program that child processes run: this executable.
inline constexpr int CHILD_PROCESS_EXE = PATH_START;

inline constexpr int PATH_END = 4001;

// Registers the provider for [PATH_START, PATH_END). Calling it again does
// nothing.
void RegisterPathProvider();

// Tests that start children from another program than themselves: from now
// on CHILD_PROCESS_EXE is `program` with its links resolved (back to this
// executable for an empty one).
void SetChildProcessExeForTesting(const base::FilePath& program);

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_PATHS_H_
