#ifndef SHELL_COMMON_SCHEME_SWITCHES_H_
#define SHELL_COMMON_SCHEME_SWITCHES_H_

#include <string>
#include <vector>

namespace base {
class CommandLine;
}

namespace kestrune {

// The schemes of a comma-separated list switch ("standard-schemes" and its
// kin), each trimmed, empty entries dropped; none when the switch is absent.
std::vector<std::string> SchemesFromSwitch(const base::CommandLine& command_line,
                                           const char* switch_name);

}  // namespace kestrune

#endif  // SHELL_COMMON_SCHEME_SWITCHES_H_
