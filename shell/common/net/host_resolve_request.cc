/*
 * Looks up a host name for script and returns a promise for its addresses. Script options are
 * first turned into lookup parameters through small sorted tables. A resolver handed over by the
 * caller is kept in a map under a number until the lookup ends, while a shared one is only
 * borrowed. The reply callback owns an Answer object, which settles the promise with the result
 * or, if the callback is destroyed without being run, with an error. Resolvers are released in a
 * posted task, after the current dispatch.
 */
#include "shell/common/net/host_resolve_request.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/no_destructor.h"
#include "base/task/sequenced_task_runner.h"
#include "gin/converter.h"
#include "net/base/net_errors.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"

namespace kestrune {

namespace {

using Params = network::mojom::ResolveHostParameters;

// Each sorted by byte order.
constexpr std::pair<std::string_view, network::mojom::DnsQueryType>
    kQueryTypes[] = {{"A", network::mojom::DnsQueryType::kA},
                     {"AAAA", network::mojom::DnsQueryType::kAAAA}};
constexpr std::pair<std::string_view, Params::Source> kSources[] = {
    {"any", Params::Source::kAny},
    {"dns", Params::Source::kDns},
    {"localOnly", Params::Source::kLocalOnly},
    {"mdns", Params::Source::kMulticastDns},
    {"system", Params::Source::kSystem}};
constexpr std::pair<std::string_view, Params::CacheUsage> kCacheUsages[] = {
    {"allowed", Params::CacheUsage::kAllowed},
    {"disallowed", Params::CacheUsage::kDisallowed},
    {"staleAllowed", Params::CacheUsage::kStaleAllowed}};
constexpr std::pair<std::string_view, network::mojom::SecureDnsPolicy>
    kSecureDnsPolicies[] = {{"allow", network::mojom::SecureDnsPolicy::kAllow},
                            {"disable",
                             network::mojom::SecureDnsPolicy::kDisable}};

// Leaves *out, and so the default, untouched when the key is missing, does not read as a string or
// has an unlisted value. The match is case-sensitive: "localonly" is not "localOnly". An unsorted
// table would make the binary search miss entries.
template <typename T, size_t N>
void ReadEnum(const gin_helper::Dictionary& dict, std::string_view key,
              const std::pair<std::string_view, T> (&table)[N], T* out) {
  std::string name;
  if (!dict.Get(key, &name))
    return;
  auto it = std::lower_bound(
      std::begin(table), std::end(table), std::string_view(name),
      [](const auto& entry, std::string_view k) { return entry.first < k; });
  if (it != std::end(table) && it->first == name)
    *out = it->second;
}

// The resolvers of lookups in flight, each dropped (later, never inside
// its own dispatch) once its lookup answered or its pipe closed.
std::map<int, mojo::Remote<network::mojom::HostResolver>>& Resolvers() {
  // Never destroyed, so resolvers still in the map at exit are not torn down during shutdown of
  // static objects.
  static base::NoDestructor<
      std::map<int, mojo::Remote<network::mojom::HostResolver>>>
      resolvers;
  return *resolvers;
}

// Erasing an absent number does nothing, so it does no harm that both the disconnect handler and
// the Answer may ask for it, or that a shared resolver was never in the map.
void DropResolverSoon(int id) {
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce([](int id) { Resolvers().erase(id); }, id));
}

// The lookup's answer, settled once: by the resolver, or with ERR_FAILED
// when its pipe closes first and the reply is dropped.
class Answer {
 public:
  Answer(gin_helper::Promise<v8::Local<v8::Value>> promise, int resolver_id)
      : promise_(std::make_unique<gin_helper::Promise<v8::Local<v8::Value>>>(
            std::move(promise))),
        resolver_id_(resolver_id) {}
  // Runs after a reply as well as when the reply is dropped. Only in the second case is there
  // still a promise to reject.
  ~Answer() {
    DropResolverSoon(resolver_id_);
    if (!promise_)
      return;
    // Posted because this destructor can run while the remote itself is being torn down, which is
    // no place to settle a promise.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](std::unique_ptr<gin_helper::Promise<v8::Local<v8::Value>>> p) {
              p->RejectWithErrorMessage(net::ErrorToString(net::ERR_FAILED));
            },
            std::move(promise_)));
  }
  void Run(int32_t net_error,
           std::vector<network::mojom::IPEndPointPtr> endpoints) {
    // Taking the promise out leaves promise_ null, which tells the destructor that the answer was
    // given.
    std::unique_ptr<gin_helper::Promise<v8::Local<v8::Value>>> promise =
        std::move(promise_);
    // Network errors are negative, and 0 is success.
    if (net_error < 0) {
      promise->RejectWithErrorMessage(net::ErrorToString(net_error));
      return;
    }
    v8::Isolate* isolate = promise->isolate();
    // The reply comes from the message pipe, not from script, so the handle scope and the
    // promise's context must be entered here.
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = promise->GetContext();
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Array> list = v8::Array::New(isolate);
    for (const auto& endpoint : endpoints) {
      gin_helper::Dictionary item = gin_helper::Dictionary::CreateEmpty(isolate);
      item.Set("address", endpoint->address);
      item.Set("family", std::string(endpoint->family == 1   ? "ipv4"
                                     : endpoint->family == 2 ? "ipv6"
                                                             : "unspec"));
      // The current length is the next free index, so this appends in the resolver's order.
      list->Set(context, list->Length(), item.GetHandle()).Check();
    }
    gin_helper::Dictionary result = gin_helper::Dictionary::CreateEmpty(isolate);
    result.Set("endpoints", list);
    promise->Resolve(result.GetHandle());
  }

 private:
  std::unique_ptr<gin_helper::Promise<v8::Local<v8::Value>>> promise_;
  const int resolver_id_;
};

}  // namespace

// Gives nullopt for anything but an object, whereas an empty object gives default parameters.
// ResolveHostForScript() treats the two alike.
std::optional<Params> ReadResolveHostOptions(v8::Isolate* isolate,
                                             v8::Local<v8::Value> options) {
  if (options.IsEmpty() || !options->IsObject())
    return std::nullopt;
  gin_helper::Dictionary dict(isolate, options.As<v8::Object>());
  Params params;
  ReadEnum(dict, "queryType", kQueryTypes, &params.dns_query_type);
  ReadEnum(dict, "source", kSources, &params.source);
  ReadEnum(dict, "cacheUsage", kCacheUsages, &params.cache_usage);
  ReadEnum(dict, "secureDnsPolicy", kSecureDnsPolicies,
           &params.secure_dns_policy);
  return params;
}

v8::Local<v8::Promise> ResolveHostForScript(
    v8::Isolate* isolate, mojo::Remote<network::mojom::HostResolver> resolver,
    network::mojom::HostResolver* shared, const std::string& host,
    const std::optional<Params>& params) {
  gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
  // Taken now, because the promise is moved into the Answer below.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // With nothing to ask, the caller still gets a promise, already rejected.
  if (!resolver.is_bound() && !shared) {
    promise.RejectWithErrorMessage(net::ErrorToString(net::ERR_FAILED));
    return handle;
  }
  const Params p = params.value_or(Params());
  // Neither this counter nor the map has a lock, so calls must stay on one sequence.
  static int last_id = 0;
  const int id = ++last_id;
  network::mojom::HostResolver* raw = shared;
  // A resolver of its own takes precedence over the shared one. The raw pointer is fetched before
  // the move, which leaves the local remote unbound.
  if (resolver.is_bound()) {
    resolver.set_disconnect_handler(base::BindOnce(&DropResolverSoon, id));
    raw = resolver.get();
    Resolvers()[id] = std::move(resolver);
  }
  auto answer = std::make_unique<Answer>(std::move(promise), id);
  // The callback holds the only reference to the Answer, so the promise is settled whether the
  // callback runs or is discarded.
  raw->ResolveHost(
      host, static_cast<int32_t>(p.dns_query_type),
      static_cast<int32_t>(p.source), static_cast<int32_t>(p.cache_usage),
      static_cast<int32_t>(p.secure_dns_policy),
      base::BindOnce(
          [](std::unique_ptr<Answer> answer, int32_t net_error,
             std::vector<network::mojom::IPEndPointPtr> endpoints) {
            answer->Run(net_error, std::move(endpoints));
          },
          std::move(answer)));
  return handle;
}

}  // namespace kestrune
