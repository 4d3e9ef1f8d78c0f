/*
 * Decides which proxy and TLS settings a context's network traffic uses. Proxy settings come from
 * a dictionary, the application's own or else the process-wide one, and are converted to the
 * network service's form on each call. TLS settings are both remembered in the context and passed
 * on to the live network context.
 */
#include <utility>

#include "components/prefs/pref_service.h"
#include "content/public/browser/storage_partition.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/net/proxy_resolve_queue.h"

namespace kestrune {

namespace {

// The platform's proxy dictionary as the network service takes it.
network::mojom::ProxyConfigPtr ProxyConfigFromDict(
    const base::Value::Dict& dict) {
  auto config = std::make_unique<network::mojom::ProxyConfig>();
  static const std::pair<const char*, int> kModes[] = {
      {"direct", 0}, {"auto_detect", 1}, {"pac_script", 2},
      {"fixed_servers", 3}, {"system", 4}};
  // "system" is the fallback: it stays when "mode" is missing or matches no name in the table.
  config->mode = 4;
  if (const std::string* mode = dict.FindString("mode")) {
    for (const auto& [name, value] : kModes) {
      if (*mode == name)
        config->mode = value;
    }
  }
  if (const std::string* url = dict.FindString("pac_url"))
    config->pac_url = *url;
  config->pac_mandatory = dict.FindBool("pac_mandatory").value_or(false);
  if (const std::string* server = dict.FindString("server"))
    config->rules = *server;
  if (const std::string* bypass = dict.FindString("bypass_list"))
    config->bypass_rules = *bypass;
  return config;
}

}  // namespace

network::mojom::ProxyConfigPtr KestruneBrowserContext::GetNetworkProxyConfig()
    const {
  // The application's dictionary replaces the process-wide one and is not merged with it: an empty
  // dictionary set here gives "system" even if local state names a server.
  if (proxy_config_)
    return ProxyConfigFromDict(*proxy_config_);
  BrowserProcessImpl* process = BrowserProcessImpl::Get();
  if (process && process->local_state())
    return ProxyConfigFromDict(process->local_state()->GetDict("proxy"));
  return ProxyConfigFromDict(base::Value::Dict());
}

void KestruneBrowserContext::SetSSLConfig(network::mojom::SSLConfigPtr config) {
  // `config` is given away below, so a copy is kept first for ssl_config(). It is made field by
  // field: a setting not copied here would reach the network but be missing from ssl_config().
  // `config` must not be null.
  auto copy = std::make_unique<network::mojom::SSLConfig>();
  copy->version_min = config->version_min;
  copy->version_max = config->version_max;
  copy->disabled_cipher_suites = config->disabled_cipher_suites;
  ssl_config_ = std::move(copy);
  GetDefaultStoragePartition()->GetNetworkContext()->SetSSLConfig(
      std::move(config));
}

ProxyResolveQueue* KestruneBrowserContext::GetResolveProxyHelper() {
  if (!proxy_resolve_queue_)
    proxy_resolve_queue_ = base::MakeRefCounted<ProxyResolveQueue>(this);
  return proxy_resolve_queue_.get();
}

}  // namespace kestrune
