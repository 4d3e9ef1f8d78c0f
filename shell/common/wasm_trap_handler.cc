/*
 * Registers V8's WebAssembly trap check as the crash handler's first-chance callback.
 */
#include "shell/common/wasm_trap_handler.h"

#include "crash/crashpad.h"

namespace kestrune {

void InstallWasmTrapFirstChanceHandler() {
  crash_reporter::SetFirstChanceExceptionHandler(
      &v8::TryHandleWebAssemblyTrapPosix);
}

}  // namespace kestrune
