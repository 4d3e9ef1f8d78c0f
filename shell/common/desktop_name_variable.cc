#include "shell/common/desktop_name_variable.h"

#include <stdlib.h>

namespace kestrune {

namespace {

constexpr char kDesktopNameVariable[] = "CHROME_DESKTOP";

}  // namespace

void ReserveDesktopNameVariable() {
  // Never replaces: an inherited value stays.
  setenv(kDesktopNameVariable, "", 0);
}

void SetDesktopNameVariable(const std::string& name) {
  setenv(kDesktopNameVariable, name.c_str(), 1);
}

}  // namespace kestrune
