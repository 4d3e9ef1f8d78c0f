/*
 * Keeps a non-owning host pointer in thread-local storage, so a thread reads only what it set
 * itself.
 */
#include "blink/renderer/bindings/core/thread_script_host.h"

namespace blink {

namespace {
thread_local ThreadScriptHost* g_host = nullptr;
}  // namespace

ThreadScriptHost* ThreadScriptHost::Current() {
  return g_host;
}

void ThreadScriptHost::SetCurrent(ThreadScriptHost* host) {
  g_host = host;
}

}  // namespace blink
