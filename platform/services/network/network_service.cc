/*
 * Keeps one stub resolver configuration for the whole process, with a count of how often it was
 * set. The setter and both getters share one State behind one lock, so a reader gets the old
 * configuration or the new one, not a mixture. Configuration and count are read under separate
 * locks, so a writer may come between the two calls.
 */
#include "services/network/network_service.h"

#include "base/no_destructor.h"
#include "base/synchronization/lock.h"

namespace network {

namespace {

struct State {
  base::Lock lock;
  NetworkService::StubResolverConfig config;
  int count = 0;
};

State& GetState() {
  static base::NoDestructor<State> state;
  return *state;
}

}  // namespace

// static
NetworkService* NetworkService::GetInstance() {
  static base::NoDestructor<NetworkService> service;
  return service.get();
}

void NetworkService::ConfigureStubHostResolver(
    bool insecure_dns_client_enabled,
    net::SecureDnsMode secure_dns_mode,
    const net::DnsOverHttpsConfig& dns_over_https_config,
    bool additional_dns_types_enabled) {
  State& state = GetState();
  base::AutoLock lock(state.lock);
  state.config.insecure_dns_client_enabled = insecure_dns_client_enabled;
  state.config.secure_dns_mode = secure_dns_mode;
  state.config.dns_over_https_config = dns_over_https_config;
  state.config.additional_dns_types_enabled = additional_dns_types_enabled;
  ++state.count;
}

NetworkService::StubResolverConfig NetworkService::stub_resolver_config()
    const {
  State& state = GetState();
  base::AutoLock lock(state.lock);
  // The copy is made before `lock` is released.
  return state.config;
}

int NetworkService::stub_resolver_config_count() const {
  State& state = GetState();
  base::AutoLock lock(state.lock);
  return state.count;
}

}  // namespace network
