#ifndef CONTENT_TEST_SUPPORT_SCOPED_PROCESS_COMMAND_LINE_H_
#define CONTENT_TEST_SUPPORT_SCOPED_PROCESS_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "base/command_line.h"

namespace content {

// Replaces the process command line with `argv` (program first) for the
// life of the object, then puts the previous one back.
class ScopedProcessCommandLine {
 public:
  explicit ScopedProcessCommandLine(const std::vector<std::string>& argv);
  ScopedProcessCommandLine(const ScopedProcessCommandLine&) = delete;
  ScopedProcessCommandLine& operator=(const ScopedProcessCommandLine&) = delete;
  ~ScopedProcessCommandLine();

 private:
  base::CommandLine saved_;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_SCOPED_PROCESS_COMMAND_LINE_H_
