#include "shell/common/v8_flags.h"

#include <string>

#include "v8.h"

namespace kestrune {

bool SetV8FlagIfKnown(std::string_view flag) {
  if (flag.size() < 2 || flag.substr(0, 2) != "--" ||
      flag.find(' ') != std::string_view::npos) {
    return false;
  }
  std::string program = "kestrune";
  std::string text(flag);
  char* argv[] = {program.data(), text.data(), nullptr};
  int argc = 2;
  // In this mode V8 takes the flags it knows out of argv and leaves the
  // others, silently, for someone else to parse.
  v8::V8::SetFlagsFromCommandLine(&argc, argv, /*remove_flags=*/true);
  return argc == 1;
}

}  // namespace kestrune
