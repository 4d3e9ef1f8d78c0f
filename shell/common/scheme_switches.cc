/*
 * Splits a switch's comma-separated value into a list: " a, ,b" gives "a" and "b", and an absent
 * switch gives none.
 */
#include "shell/common/scheme_switches.h"

#include "base/command_line.h"
#include "base/strings/string_split.h"

namespace kestrune {

std::vector<std::string> SchemesFromSwitch(const base::CommandLine& command_line,
                                           const char* switch_name) {
  return base::SplitString(command_line.GetSwitchValueASCII(switch_name), ",",
                           base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
}

}  // namespace kestrune
