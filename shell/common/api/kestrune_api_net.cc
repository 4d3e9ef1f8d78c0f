// process._linkedBinding("kestrune_common_net"): the native half of the
// net module, in the browser and in utility processes.

#include <gio/gio.h>

#include <string>

#include "base/files/file_path.h"
#include "gin/arguments.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/filename_util.h"
#include "shell/common/api/kestrune_api_url_loader.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/net/host_resolve_request.h"
#include "shell/common/net/net_module_backend.h"
#include "url/gurl.h"

namespace {

bool IsOnline() {
  // Only a monitor that knows there is no network says so.
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  if (!monitor)
    return true;
  // Offline needs both signs: connectivity is LOCAL and no network is available. LOCAL with an
  // available network still counts as online, as does every other connectivity level whatever the
  // second call would say.
  return g_network_monitor_get_connectivity(monitor) !=
             G_NETWORK_CONNECTIVITY_LOCAL ||
         g_network_monitor_get_network_available(monitor);
}

bool IsTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || std::string_view("!#$%&'*+-.^_|~`").find(
                                       static_cast<char>(c)) !=
                                       std::string_view::npos;
}

// A name needs at least one character, and all must be token characters: "X-Id" passes, while "X
// Id" and "X:Id" fail on the space and the colon.
bool IsValidHeaderName(const std::string& name) {
  if (name.empty())
    return false;
  for (char c : name) {
    if (!IsTokenChar(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

bool IsValidHeaderValue(const std::string& value) {
  // The length 3 is needed because the set starts with a NUL; without it the view would end there,
  // be empty and match nothing, so every value would pass. An empty value is accepted, "a\r\nb" is
  // not.
  return value.find_first_of(std::string_view("\0\r\n", 3)) ==
         std::string::npos;
}

std::string FileURLToFilePath(gin_helper::Arguments* args) {
  std::string text;
  if (!args->GetNext(&text)) {
    args->ThrowConversionError();
    return std::string();
  }
  base::FilePath path;
  // Text that is not a valid file URL also ends here: GURL does not throw on bad input, it yields
  // an invalid URL that the conversion refuses. The returned string is only a placeholder once an
  // exception is pending.
  if (!net::FileURLToFilePath(GURL(text), &path)) {
    args->ThrowError("Failed to convert URL to file path");
    return std::string();
  }
  return path.value();
}

v8::Local<v8::Value> CreateURLLoader(gin::Arguments* args) {
  return kestrune::api::SimpleURLLoaderWrapper::Create(args);
}

// The utility process's lookups, on the resolver the browser handed over.
v8::Local<v8::Value> ResolveHost(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  std::string host;
  if (!args->GetNext(&host)) {
    args->ThrowConversionError();
    return v8::Local<v8::Value>();
  }
  // Peeked rather than read, so a missing or oddly typed second argument raises no error here; the
  // handle may be empty, and ReadResolveHostOptions gets it as it is.
  v8::Local<v8::Value> options = args->PeekNext();
  // The remote passed is unbound, so the backend's resolver is the only one supplied; with no
  // backend that is null too.
  return kestrune::ResolveHostForScript(
      isolate, mojo::Remote<network::mojom::HostResolver>(),
      kestrune::NetModuleBackend::Get()
          ? kestrune::NetModuleBackend::Get()->GetHostResolver()
          : nullptr,
      host,
      kestrune::ReadResolveHostOptions(isolate, options));
}

// Functions taking an Arguments pointer read and check their own parameters; for the others the
// binding converts the script values first.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.SetMethod("isOnline", &IsOnline);
  dict.SetMethod("isValidHeaderName", &IsValidHeaderName);
  dict.SetMethod("isValidHeaderValue", &IsValidHeaderValue);
  dict.SetMethod("createURLLoader", &CreateURLLoader);
  dict.SetMethod("fileURLToFilePath", &FileURLToFilePath);
  dict.SetMethod("resolveHost", &ResolveHost);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_net, Initialize)
