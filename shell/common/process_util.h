#ifndef SHELL_COMMON_PROCESS_UTIL_H_
#define SHELL_COMMON_PROCESS_UTIL_H_

#include <string>
#include <string_view>

#include "v8.h"

namespace kestrune {

// The value of the "type" switch of the process's command line; empty when
// the switch is absent (or no command line has been set up yet).
std::string GetProcessType();

// Each test reads the switch once, at its first call, and keeps the answer
// for the life of the process. No "type" switch means the browser process.
bool IsBrowserProcess();
bool IsRendererProcess();
bool IsUtilityProcess();
bool IsZygoteProcess();

// While alive, GetProcessType() and the four tests answer as if the "type"
// switch had the value `process_type` (empty for the browser process),
// whatever they cached. Scopes nest; destroy them in reverse order.
class ScopedProcessTypeForTesting {
 public:
  explicit ScopedProcessTypeForTesting(std::string process_type);
  ScopedProcessTypeForTesting(const ScopedProcessTypeForTesting&) = delete;
  ScopedProcessTypeForTesting& operator=(const ScopedProcessTypeForTesting&) =
      delete;
  ~ScopedProcessTypeForTesting();

 private:
  const std::string process_type_;
  const std::string* const previous_;
};

}  // namespace kestrune

namespace gin_helper {

// Raises a JavaScript warning through `process.emitWarning(message,
// warning_type, "")`, called with the function itself as receiver inside
// the function's creation context. Nothing happens when `process` has no
// callable "emitWarning".
void EmitWarning(v8::Isolate* isolate,
                 v8::Local<v8::Object> process,
                 std::string_view message,
                 std::string_view warning_type);

// The same for the `process` object of a Node environment's main context
// (read from the context's global object).
void EmitWarning(v8::Local<v8::Context> node_context,
                 std::string_view message,
                 std::string_view warning_type);

}  // namespace gin_helper

#endif  // SHELL_COMMON_PROCESS_UTIL_H_
