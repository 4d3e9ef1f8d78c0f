// The session's network settings: proxies, TLS, emulated conditions,
// preconnection and connection flushing.
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/stringprintf.h"
#include "base/task/sequenced_task_runner.h"
#include "content/public/browser/storage_partition.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/net/proxy_resolve_queue.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/net/host_resolve_request.h"
#include "url/gurl.h"

namespace kestrune::api {

namespace {

// The methods in this file reach the network through the default storage partition's context, so
// that is the one their settings apply to.
network::mojom::NetworkContext* NetworkContextOf(
    KestruneBrowserContext* context) {
  return context->GetDefaultStoragePartition()->GetNetworkContext();
}

// The keys of an options object; a key whose value is undefined is absent.
class Options {
 public:
  // The object is kept as a v8::Local, so an Options must not outlive the caller's handle scope or
  // be captured by an asynchronous callback.
  Options(v8::Isolate* isolate, v8::Local<v8::Object> object)
      : isolate_(isolate), object_(object) {}
  // With an empty object the lookups come back absent, which lets a caller treat a missing
  // argument like an options object without keys.
  explicit Options(v8::Isolate* isolate)
      : Options(isolate, v8::Object::New(isolate)) {}

  v8::Isolate* isolate() const { return isolate_; }
  // A getter that throws also gives false. In both cases *out is left alone, so a default set by
  // the caller survives. A null value, however, counts as present.
  bool GetIfPresent(const char* key, v8::Local<v8::Value>* out) const {
    v8::Local<v8::Context> context = isolate_->GetCurrentContext();
    v8::Local<v8::Value> value;
    if (!object_->Get(context, gin::StringToV8(isolate_, key)).ToLocal(&value) ||
        value->IsUndefined()) {
      return false;
    }
    *out = value;
    return true;
  }
  // False covers both a missing key and a value of the wrong type. Callers that must tell the two
  // apart use GetIfPresent and convert the value themselves.
  template <typename T>
  bool Get(const char* key, T* out) const {
    v8::Local<v8::Value> value;
    return GetIfPresent(key, &value) && gin::ConvertFromV8(isolate_, value, out);
  }

 private:
  v8::Isolate* const isolate_;
  v8::Local<v8::Object> object_;
};

// A string key; anything else counts as absent (empty).
std::string StringKey(const Options& dict, const char* key) {
  v8::Local<v8::Value> value;
  std::string text;
  if (!dict.GetIfPresent(key, &value) || !value->IsString() ||
      !gin::ConvertFromV8(dict.isolate(), value, &text)) {
    return std::string();
  }
  return text;
}

// An absent key is a success that leaves *version as the caller set it; false is only for a value
// that is present but not accepted. "tls1.2" stores 0x0303, the number TLS itself uses for that
// version, while "tls1.1" or the number 1.2 is refused.
bool ReadTlsVersion(const Options& dict,
                    const char* key,
                    uint16_t* version) {
  v8::Local<v8::Value> value;
  if (!dict.GetIfPresent(key, &value))
    return true;
  std::string text;
  if (!value->IsString() ||
      !gin::ConvertFromV8(dict.isolate(), value, &text)) {
    return false;
  }
  if (text == "tls1.2")
    *version = 0x0303;
  else if (text == "tls1.3")
    *version = 0x0304;
  else
    return false;
  return true;
}

}  // namespace

v8::Local<v8::Promise> Session::SetProxy(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  v8::Local<v8::Value> value;
  // An argument that is missing or no object is not an error: it ends as "fixed_servers" with an
  // empty server and an empty bypass list.
  const Options options =
      args->GetNext(&value) && value->IsObject()
          ? Options(isolate, value.As<v8::Object>())
          : Options(isolate);
  const std::string pac_script = StringKey(options, "pacScript");
  const std::string rules = StringKey(options, "proxyRules");
  const std::string bypass = StringKey(options, "proxyBypassRules");
  std::string mode;
  v8::Local<v8::Value> mode_value;
  // A mode that is not a string is treated as not given, whereas an unknown string rejects the
  // promise before any setting has been stored.
  if (options.GetIfPresent("mode", &mode_value) && mode_value->IsString()) {
    mode = StringKey(options, "mode");
    static const char* const kModes[] = {"direct", "auto_detect", "pac_script",
                                         "fixed_servers", "system"};
    if (std::find_if(std::begin(kModes), std::end(kModes),
                     [&](const char* name) { return mode == name; }) ==
        std::end(kModes)) {
      promise.RejectWithErrorMessage(
          "Invalid mode, must be one of direct, auto_detect, pac_script, "
          "fixed_servers or system");
      return handle;
    }
  } else {
    // Without a mode, pacScript decides: if it is set, it wins even when proxyRules is given too.
    // With only proxyRules or proxyBypassRules the mode is "fixed_servers".
    mode = pac_script.empty() ? "fixed_servers" : "pac_script";
  }
  base::Value::Dict dict;
  dict.Set("mode", mode);
  // Only the keys that belong to the mode are written. For example, {mode: "direct", proxyRules:
  // "..."} stores the mode alone and drops the rules. A mandatory PAC script means that loads do
  // not fall back to direct connections when the script cannot be used.
  if (mode == "pac_script") {
    dict.Set("pac_url", pac_script);
    dict.Set("pac_mandatory", true);
  } else if (mode == "fixed_servers") {
    dict.Set("server", rules);
    dict.Set("bypass_list", bypass);
  }
  // The settings must be stored before the call below, which asks the browser context for its
  // configuration in the form the network context takes.
  context_->SetProxyConfig(std::move(dict));
  // Settled once the network context uses the settings, so that loads
  // started after the promise settles go where the settings say.
  NetworkContextOf(context_)->SetProxyConfig(
      context_->GetNetworkProxyConfig(),
      base::BindOnce([](gin_helper::Promise<void> promise,
                        bool) { promise.Resolve(); },
                     std::move(promise)));
  return handle;
}

v8::Local<v8::Promise> Session::ResolveProxy(gin_helper::Arguments* args) {
  gin_helper::Promise<std::string> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  GURL url;
  // The result is not checked: an argument that does not convert leaves the URL empty, and the
  // lookup is still made with it.
  args->GetNext(&url);
  context_->GetResolveProxyHelper()->ResolveProxy(
      url, base::BindOnce(
               [](gin_helper::Promise<std::string> promise,
                  std::string proxies) { promise.Resolve(proxies); },
               std::move(promise)));
  return handle;
}

v8::Local<v8::Value> Session::ResolveHost(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  std::string host;
  if (!args->GetNext(&host)) {
    args->ThrowConversionError();
    // The empty handle goes with the exception that is already pending; the script sees the throw,
    // not a return value.
    return v8::Local<v8::Value>();
  }
  // Each call opens its own resolver pipe. The remote end moves into the request below, which has
  // to keep it for as long as the lookup runs.
  mojo::Remote<network::mojom::HostResolver> resolver;
  NetworkContextOf(context_)->CreateHostResolver(
      resolver.BindNewPipeAndPassReceiver());
  // The host has been consumed by now, so PeekNext looks at the optional second argument.
  return ResolveHostForScript(isolate, std::move(resolver), nullptr, host,
                              ReadResolveHostOptions(isolate, args->PeekNext()));
}

v8::Local<v8::Promise> Session::ForceReloadProxyConfig(v8::Isolate* isolate) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // The callback's bool is ignored, so the promise resolves whatever it says; it tells the script
  // that the call has finished, not how it went.
  NetworkContextOf(context_)->ForceReloadProxyConfig(base::BindOnce(
      [](gin_helper::Promise<void> promise, bool) { promise.Resolve(); },
      std::move(promise)));
  return handle;
}

v8::Local<v8::Promise> Session::CloseAllConnections(v8::Isolate* isolate) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // As in ForceReloadProxyConfig, the promise settles from the network context's reply and does
  // not report the bool.
  NetworkContextOf(context_)->CloseAllConnections(base::BindOnce(
      [](gin_helper::Promise<void> promise, bool) { promise.Resolve(); },
      std::move(promise)));
  return handle;
}

void Session::SetSSLConfig(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Object> object;
  if (!args->GetNext(&object)) {
    args->ThrowConversionError();
    return;
  }
  const Options dict(isolate, object);
  auto config = std::make_unique<network::mojom::SSLConfig>();
  // These defaults, TLS 1.2 to TLS 1.3, apply only while the context has no configuration of its
  // own.
  config->version_min = 0x0303;
  config->version_max = 0x0304;
  // Starting from the current settings makes a call change only the keys it names. After
  // {minVersion: "tls1.3"}, a later {disabledCipherSuites: []} keeps 0x0304 as the minimum and
  // just empties the list.
  if (const network::mojom::SSLConfig* current = context_->ssl_config()) {
    config->version_min = current->version_min;
    config->version_max = current->version_max;
    config->disabled_cipher_suites = current->disabled_cipher_suites;
  }
  // The work is done on a separate copy, so a bad value throws and leaves the configuration in use
  // as it was.
  if (!ReadTlsVersion(dict, "minVersion", &config->version_min) ||
      !ReadTlsVersion(dict, "maxVersion", &config->version_max)) {
    args->ThrowConversionError();
    return;
  }
  v8::Local<v8::Value> suites;
  if (dict.GetIfPresent("disabledCipherSuites", &suites)) {
    if (!suites->IsArray()) {
      args->ThrowConversionError();
      return;
    }
    v8::Local<v8::Array> array = suites.As<v8::Array>();
    v8::Local<v8::Context> v8_context = isolate->GetCurrentContext();
    std::vector<uint16_t> numbers;
    for (uint32_t i = 0; i < array->Length(); ++i) {
      v8::Local<v8::Value> item;
      if (!array->Get(v8_context, i).ToLocal(&item) || !item->IsNumber()) {
        args->ThrowConversionError();
        return;
      }
      const double number = item.As<v8::Number>()->Value();
      // Only whole numbers pass the round trip through an integer: 10 comes back as 10, but 10.5
      // comes back as 10 and throws.
      if (number != static_cast<double>(static_cast<int64_t>(number))) {
        args->ThrowConversionError();
        return;
      }
      // A cipher suite is a 16-bit number.
      numbers.push_back(static_cast<uint16_t>(static_cast<int64_t>(number)));
    }
    // Sorting makes the stored list independent of the order the script used: [3, 1, 2] is kept as
    // 1, 2, 3. Repeated numbers stay in. The new list replaces the old one instead of adding to
    // it.
    std::sort(numbers.begin(), numbers.end());
    config->disabled_cipher_suites = std::move(numbers);
  }
  context_->SetSSLConfig(std::move(config));
}

void Session::EnableNetworkEmulation(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Object> object;
  if (!args->GetNext(&object)) {
    args->ThrowConversionError();
    return;
  }
  const Options dict(isolate, object);
  // Unlike SetSSLConfig, this starts from fresh conditions: keys left out of the call go back to
  // their defaults and do not keep the values of an earlier call.
  auto conditions = std::make_unique<network::mojom::NetworkConditions>();
  v8::Local<v8::Value> value;
  if (dict.GetIfPresent("offline", &value))
    conditions->offline = value->BooleanValue(isolate);
  // The three numeric keys ignore other types without an error, so "100" as a string leaves the
  // default, while offline above takes any truthy value.
  if (dict.GetIfPresent("downloadThroughput", &value) && value->IsNumber())
    conditions->download_throughput = value.As<v8::Number>()->Value();
  if (dict.GetIfPresent("uploadThroughput", &value) && value->IsNumber())
    conditions->upload_throughput = value.As<v8::Number>()->Value();
  if (dict.GetIfPresent("latency", &value) && value->IsNumber()) {
    // The limit is the largest int64_t count of microseconds expressed in milliseconds, about
    // 9.22e15. A latency of 1e20 is cut to that, and 0 leaves the default in place.
    const double latency = value.As<v8::Number>()->Value();
    // Saturated like the microseconds it stands for.
    constexpr double kMaxMs =
        static_cast<double>(std::numeric_limits<int64_t>::max()) / 1000;
    if (latency != 0)
      conditions->latency_ms = std::clamp(latency, -kMaxMs, kMaxMs);
  }
  // The token ties the conditions to this session's emulation; DisableNetworkEmulation has to use
  // the same one to replace them.
  NetworkContextOf(context_)->SetNetworkConditions(network_emulation_token_,
                                                   std::move(conditions));
}

void Session::DisableNetworkEmulation() {
  // Emulation is ended by sending default conditions under the same token, which works whether or
  // not any were set before.
  NetworkContextOf(context_)->SetNetworkConditions(
      network_emulation_token_,
      std::make_unique<network::mojom::NetworkConditions>());
}

void Session::Preconnect(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Object> object;
  if (!args->GetNext(&object)) {
    args->ThrowConversionError();
    return;
  }
  const Options dict(isolate, object);
  GURL url;
  // A missing key, a value that does not convert and an empty string all end here, since an empty
  // GURL is not valid either.
  if (!dict.Get("url", &url) || !url.is_valid()) {
    args->ThrowTypeError("Must pass non-empty valid url to session.preconnect.");
    return;
  }
  constexpr int kMinSockets = 1;
  constexpr int kMaxSockets = 6;
  int num_sockets = 1;
  v8::Local<v8::Value> value;
  // Without the key one socket is opened. Both bounds are allowed: 1 and 6 pass, 0 and 7 throw.
  if (dict.GetIfPresent("numSockets", &value)) {
    if (!gin::ConvertFromV8(isolate, value, &num_sockets) ||
        num_sockets < kMinSockets || num_sockets > kMaxSockets) {
      args->ThrowTypeError(base::StringPrintf(
          "numSocketsToPreconnect is outside range [%d,%d]", kMinSockets,
          kMaxSockets));
      return;
    }
  }
  // The arguments are checked at once so that errors reach the caller, but connecting waits for a
  // posted task. The session may be gone by then, hence the weak pointer and the second look at
  // its context.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<Session> session, GURL url, int num_sockets) {
            if (!session || !session->browser_context())
              return;
            // The path and query are cut off, because a connection depends only on the scheme,
            // host and port. The cast is sound since the count was limited to 1 to 6 above.
            NetworkContextOf(session->browser_context())
                ->PreconnectSockets(static_cast<uint32_t>(num_sockets),
                                    url.GetWithEmptyPath().spec());
          },
          weak_factory_.GetWeakPtr(), url, num_sockets));
}

}  // namespace kestrune::api
