#include "components/os_crypt/sync/os_crypt.h"

#include <utility>

#include "base/no_destructor.h"

namespace {

std::unique_ptr<os_crypt::Config>& StoredConfig() {
  static base::NoDestructor<std::unique_ptr<os_crypt::Config>> config;
  return *config;
}

}  // namespace

// static
void OSCrypt::SetConfig(std::unique_ptr<os_crypt::Config> config) {
  StoredConfig() = std::move(config);
}

// static
const os_crypt::Config* OSCrypt::GetConfig() {
  return StoredConfig().get();
}

// static
void OSCrypt::ClearConfigForTesting() {
  StoredConfig().reset();
}
