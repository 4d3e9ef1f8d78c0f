// process._linkedBinding("kestrune_common_command_line"): the process's own
// command line, read and changed from JavaScript. The app module's
// `commandLine` object wraps it.

#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/strings/string_util.h"
#include "gin/converter_base.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

base::CommandLine* CurrentCommandLine() {
  return base::CommandLine::ForCurrentProcess();
}

bool HasSwitch(const std::string& name) {
  return CurrentCommandLine()->HasSwitch(name);
}

std::string GetSwitchValue(const std::string& name) {
  return CurrentCommandLine()->GetSwitchValueNative(name);
}

// Switches whose values are file paths; they are appended as paths so they
// keep the bytes given, whatever the platform's string rules.
bool IsPathSwitch(const std::string& name) {
  return base::EndsWith(name, "-path", base::CompareCase::INSENSITIVE_ASCII) ||
         name == "log-net-log";
}

void AppendSwitch(const std::string& name, gin_helper::Arguments* args) {
  base::CommandLine* command_line = CurrentCommandLine();
  // The value is optional, and one of the wrong type is ignored rather than
  // thrown on: scripts commonly pass numbers.
  if (IsPathSwitch(name)) {
    base::FilePath path;
    if (args->GetNext(&path)) {
      command_line->AppendSwitchPath(name, path);
      return;
    }
  } else {
    std::string value;
    if (args->GetNext(&value)) {
      command_line->AppendSwitchNative(name, value);
      return;
    }
  }
  command_line->AppendSwitch(name);
}

void RemoveSwitch(const std::string& name) {
  CurrentCommandLine()->RemoveSwitch(name);
}

void AppendArgument(const std::string& argument) {
  CurrentCommandLine()->AppendArg(argument);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("hasSwitch", &HasSwitch);
  dict.SetMethod("getSwitchValue", &GetSwitchValue);
  dict.SetMethod("appendSwitch", &AppendSwitch);
  dict.SetMethod("removeSwitch", &RemoveSwitch);
  dict.SetMethod("appendArgument", &AppendArgument);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_command_line, Initialize)
