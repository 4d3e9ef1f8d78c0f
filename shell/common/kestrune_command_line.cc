#include "shell/common/kestrune_command_line.h"

#include <uv.h>

#include "base/command_line.h"

namespace kestrune {
namespace {

std::vector<std::string>& Argv() {
  // Destroyed at exit like any static; nothing reads it that late.
  static std::vector<std::string> argv;
  return argv;
}

}  // namespace

// static
void KestruneCommandLine::Init(int argc, char** argv) {
  // libuv takes over the argument memory so the process title can change
  // later; the copy it returns is the one to read.
  char** copy = uv_setup_args(argc, argv);
  std::vector<std::string>& stored = Argv();
  stored.clear();
  for (int i = 0; i < argc; ++i)
    stored.emplace_back(copy[i] ? copy[i] : "");
}

// static
const std::vector<std::string>& KestruneCommandLine::AsUtf8() {
  return Argv();
}

// static
void KestruneCommandLine::ResetFromCommandLine() {
  Argv() = base::CommandLine::ForCurrentProcess()->argv();
}

}  // namespace kestrune
