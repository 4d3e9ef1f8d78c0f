/*
 * Copies the process command line, overwrites it in place and later copies it back, so nested
 * instances must end in reverse order.
 */
#include "content/test_support/scoped_process_command_line.h"

namespace content {

namespace {

base::CommandLine* ProcessCommandLine() {
  // The copy needs an existing command line, so a process without one first gets a bare "test".
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    const char* argv[] = {"test"};
    base::CommandLine::Init(1, argv);
  }
  return base::CommandLine::ForCurrentProcess();
}

}  // namespace

ScopedProcessCommandLine::ScopedProcessCommandLine(
    const std::vector<std::string>& argv)
    : saved_(*ProcessCommandLine()) {
  ProcessCommandLine()->InitFromArgv(argv);
}

ScopedProcessCommandLine::~ScopedProcessCommandLine() {
  *ProcessCommandLine() = saved_;
}

}  // namespace content
