/*
 * Keeps the backend in one plain global without a lock; a later Set simply replaces the pointer
 * and deletes nothing.
 */
#include "shell/common/net/net_module_backend.h"

namespace kestrune {

namespace {
NetModuleBackend* g_backend = nullptr;
}  // namespace

// static
NetModuleBackend* NetModuleBackend::Get() {
  return g_backend;
}

// static
void NetModuleBackend::Set(NetModuleBackend* backend) {
  g_backend = backend;
}

}  // namespace kestrune
