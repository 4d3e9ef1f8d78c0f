#ifndef SHELL_COMMON_WASM_TRAP_HANDLER_H_
#define SHELL_COMMON_WASM_TRAP_HANDLER_H_

#include <signal.h>

// Exported by libnode, but Debian's V8 headers leave the declaration out.
// It answers whether a fault was an out-of-bounds access in WebAssembly code
// that V8 turns into a JavaScript exception.
namespace v8 {
bool TryHandleWebAssemblyTrapPosix(int sig_code, siginfo_t* info, void* context);
}  // namespace v8

namespace kestrune {

// Our crash handler replaces V8's own fault handler, so it must offer every
// fault to V8 first or a WebAssembly bounds check would crash the process.
void InstallWasmTrapFirstChanceHandler();

}  // namespace kestrune

#endif  // SHELL_COMMON_WASM_TRAP_HANDLER_H_
