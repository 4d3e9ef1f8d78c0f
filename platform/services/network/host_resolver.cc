/*
 * Answers host lookups by handing them to GLib's asynchronous resolver. ResolveHost turns away
 * names it cannot pass on, maps the query type to lookup flags and starts the lookup with a
 * heap-allocated Lookup holding the reply callback. GLib later calls OnResolved, which takes the
 * Lookup back and replies with the endpoints or a single not-resolved error.
 */
#include "services/network/host_resolver.h"

#include <gio/gio.h>

#include <memory>
#include <utility>
#include <vector>

#include "net/base/net_errors.h"
#include "services/network/public/mojom/host_resolver.h"

namespace network {

namespace {

struct Lookup {
  mojom::HostResolver::ResolveHostCallback callback;
};

void OnResolved(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership back from the raw pointer, so both ways out free the Lookup.
  std::unique_ptr<Lookup> lookup(static_cast<Lookup*>(data));
  GError* error = nullptr;
  GList* addresses = g_resolver_lookup_by_name_with_flags_finish(
      G_RESOLVER(source), result, &error);
  // GLib's own error is dropped: whatever the reason, the caller sees ERR_NAME_NOT_RESOLVED.
  if (!addresses) {
    if (error)
      g_error_free(error);
    std::move(lookup->callback).Run(net::ERR_NAME_NOT_RESOLVED, {});
    return;
  }
  std::vector<mojom::IPEndPointPtr> endpoints;
  for (GList* item = addresses; item; item = item->next) {
    GInetAddress* address = G_INET_ADDRESS(item->data);
    auto endpoint = std::make_unique<mojom::IPEndPoint>();
    gchar* text = g_inet_address_to_string(address);
    endpoint->address = text;
    g_free(text);
    endpoint->family =
        g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV6 ? 2 : 1;
    endpoints.push_back(std::move(endpoint));
  }
  g_resolver_free_addresses(addresses);
  std::move(lookup->callback).Run(net::OK, std::move(endpoints));
}

}  // namespace

HostResolver::HostResolver() = default;
HostResolver::~HostResolver() = default;

void HostResolver::Bind(mojo::PendingReceiver<mojom::HostResolver> receiver) {
  receivers_.Add(this, std::move(receiver));
}

void HostResolver::ResolveHost(const std::string& host, int32_t query_type,
                               int32_t source, int32_t cache_usage,
                               int32_t secure_dns_policy,
                               ResolveHostCallback callback) {
  // c_str() ends at the first NUL, so without this check "a.test\0b" would be looked up as
  // "a.test".
  if (host.empty() || host.find('\0') != std::string::npos) {
    std::move(callback).Run(net::ERR_NAME_NOT_RESOLVED, {});
    return;
  }
  int flags = G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT;
  if (query_type == static_cast<int32_t>(mojom::DnsQueryType::kA))
    flags = G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY;
  else if (query_type == static_cast<int32_t>(mojom::DnsQueryType::kAAAA))
    flags = G_RESOLVER_NAME_LOOKUP_FLAGS_IPV6_ONLY;
  GResolver* resolver = g_resolver_get_default();
  g_resolver_lookup_by_name_with_flags_async(
      resolver, host.c_str(), static_cast<GResolverNameLookupFlags>(flags),
      nullptr, &OnResolved, new Lookup{std::move(callback)});
  // The default resolver comes with a reference of ours; the running lookup holds its own.
  g_object_unref(resolver);
}

}  // namespace network
