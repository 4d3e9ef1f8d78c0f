#ifndef SHELL_COMMON_NET_HOST_RESOLVE_REQUEST_H_
#define SHELL_COMMON_NET_HOST_RESOLVE_REQUEST_H_

#include <optional>
#include <string>

#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/host_resolver.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "v8.h"

namespace kestrune {

// The lookup options of resolveHost (queryType, source, cacheUsage,
// secureDnsPolicy); unknown strings leave a field at its default, an
// options value that is not an object gives none.
std::optional<network::mojom::ResolveHostParameters> ReadResolveHostOptions(
    v8::Isolate* isolate, v8::Local<v8::Value> options);

// One lookup for script on `resolver` (kept alive until it answers), or,
// when that is unbound, on `shared`: the promise resolves with
// {endpoints: [{address, family}]}, or rejects with the lookup's "net::"
// error; with "net::ERR_FAILED" when the resolver goes away first or there
// is none.
v8::Local<v8::Promise> ResolveHostForScript(
    v8::Isolate* isolate, mojo::Remote<network::mojom::HostResolver> resolver,
    network::mojom::HostResolver* shared, const std::string& host,
    const std::optional<network::mojom::ResolveHostParameters>& params);

}  // namespace kestrune

#endif  // SHELL_COMMON_NET_HOST_RESOLVE_REQUEST_H_
