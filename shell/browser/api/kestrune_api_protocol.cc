// process._linkedBinding("kestrune_browser_protocol"): the Protocol class
// of sessions, and the application's privileged schemes.

#include "shell/browser/api/kestrune_api_protocol.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"
#include "content/public/common/scheme_registry.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "node_buffer.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/process_util.h"
#include "url/url_util.h"

namespace kestrune {

namespace {

// This list and the two below are built on first use and never destroyed, so no static constructor
// or exit-time destructor runs for them. RegisterSchemesAsPrivileged is what appends to them.
std::vector<std::string>& StandardSchemes() {
  static base::NoDestructor<std::vector<std::string>> schemes;
  return *schemes;
}
std::vector<std::string>& StreamingSchemes() {
  static base::NoDestructor<std::vector<std::string>> schemes;
  return *schemes;
}
std::vector<std::string>& CodeCacheSchemes() {
  static base::NoDestructor<std::vector<std::string>> schemes;
  return *schemes;
}

// The reasons a registry call can be refused, each worded for the state that stood in the way:
// registering fails with kRegistered, unregistering with kNotRegistered.
enum ProtocolResult {
  kOk = 0,
  kRegistered = 1,
  kNotRegistered = 2,
  kIntercepted = 3,
  kNotIntercepted = 4,
};

// Takes a plain int, and a value without a case of its own, kOk among them, falls through to the
// general text.
const char* ResultText(int result) {
  switch (result) {
    case kRegistered: return "The scheme has been registered";
    case kNotRegistered: return "The scheme has not been registered";
    case kIntercepted: return "The scheme has been intercepted";
    case kNotIntercepted: return "The scheme has not been intercepted";
  }
  return "Unexpected error";
}

// Finds the object that warnings are emitted on through the current context's global. If there is
// no such object, an empty one stands in, so the callers need no null check.
v8::Local<v8::Object> ProcessObject(v8::Isolate* isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> process;
  if (context->Global()
          ->Get(context, gin::StringToV8(isolate, "process"))
          .ToLocal(&process) &&
      process->IsObject())
    return process.As<v8::Object>();
  return v8::Object::New(isolate);
}

// The deprecated trailing callback: warned about every time, then told the
// outcome.
void RunDeprecatedCallback(gin::Arguments* args, bool ok,
                           ProtocolResult failure) {
  // Callers must already have consumed their own arguments, so that the next one is the callback:
  // the third for registering and intercepting, the second for unregistering and unintercepting.
  // Without a function there, nothing is warned about or called.
  v8::Local<v8::Value> callback = args->PeekNext();
  if (callback.IsEmpty() || !callback->IsFunction())
    return;
  v8::Isolate* isolate = args->isolate();
  gin_helper::EmitWarning(
      isolate, ProcessObject(isolate),
      "The callback argument of protocol module APIs is no longer needed.",
      "ProtocolDeprecateCallback");
  // Node style: null for success, otherwise an Error made from the failure code. The code is
  // ignored when ok is true.
  v8::Local<v8::Value> argv[] = {
      ok ? v8::Null(isolate).As<v8::Value>()
         : v8::Exception::Error(gin::StringToV8(isolate, ResultText(failure)))};
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The callback's return value is dropped, as the API's own result is the boolean its caller
  // returns.
  std::ignore = callback.As<v8::Function>()->Call(context, v8::Undefined(isolate),
                                                  1, argv);
}

// Builds the request object that the application's handler gets as its first argument. Everything
// is copied into V8 values, so script may keep the object after the native request is gone.
v8::Local<v8::Object> RequestToV8(v8::Isolate* isolate,
                                  const network::mojom::URLRequest& request) {
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("method", request.method);
  dict.Set("url", request.url);
  dict.Set("referrer", request.referrer);
  gin_helper::Dictionary headers = gin_helper::Dictionary::CreateEmpty(isolate);
  // Header names become property keys, so of two entries with exactly the same name the later
  // value stays.
  for (const auto& header : request.headers)
    headers.Set(header->name, header->value);
  dict.Set("headers", headers);
  // A request without a body has no uploadData key at all, rather than an empty array.
  if (request.body) {
    gin_helper::Dictionary element =
        gin_helper::Dictionary::CreateEmpty(isolate);
    element.Set("type", "rawData");
    v8::Local<v8::Object> bytes;
    // Copy gives the Buffer its own memory, so it doesn't point into the request's body. If the
    // Buffer can't be made, the element goes out with its type alone.
    if (node::Buffer::Copy(isolate,
                           reinterpret_cast<const char*>(request.body->data()),
                           request.body->size())
            .ToLocal(&bytes))
      element.Set("bytes", bytes);
    // The whole body is one element, yet it is wrapped in an array, so script sees a list of
    // length 1.
    std::vector<v8::Local<v8::Value>> elements = {element.GetHandle()};
    dict.Set("uploadData", elements);
  }
  return dict.GetHandle();
}

using JsHandler = base::RepeatingCallback<void(v8::Local<v8::Value>,
                                               v8::Local<v8::Value>)>;

// Wraps a script function as the native handler the registry stores. The result can be run for
// many requests; each run makes its own completion holder, so answering one request has no effect
// on another.
SchemeHandler MakeSchemeHandler(v8::Isolate* isolate, JsHandler js) {
  return base::BindRepeating(
      [](v8::Isolate* isolate, const JsHandler& js,
         const network::mojom::URLRequest& request,
         HandlerCompletion completion) {
        // The handler is run from native code, which may have no handle scope open, and the
        // request object and answer function below are local handles.
        v8::HandleScope scope(isolate);
        // Only the first answer counts; later calls of the function do
        // nothing rather than throw into the application's handler.
        auto once = std::make_shared<HandlerCompletion>(std::move(completion));
        // The handler may answer during this call or at a later time. The function it gets shares
        // ownership of the completion, so the completion lives on after this lambda returns.
        js.Run(RequestToV8(isolate, request),
               gin_helper::CallbackToV8Leaked(
                   isolate, base::BindRepeating(
                                [](std::shared_ptr<HandlerCompletion> once,
                                   gin_helper::Arguments* args) {
                                  // Running the moved callback leaves it null, so a second call
                                  // finds it empty here and stops. The raw arguments are passed on
                                  // for the completion to interpret.
                                  if (*once)
                                    std::move(*once).Run(args);
                                },
                                once)));
      },
      isolate, std::move(js));
}

// No browser object yet counts as not ready, which lets schemes be registered at the earliest
// stage of startup.
bool IsReady() {
  Browser* browser = Browser::Get();
  return browser && browser->is_ready();
}

// One entry of the application's array after parsing. Every flag starts false, so an entry without
// privileges is accepted and grants nothing.
struct PrivilegedScheme {
  std::string scheme;
  bool standard = false, secure = false, bypass_csp = false,
       allow_service_workers = false, support_fetch_api = false,
       cors_enabled = false, stream = false, code_cache = false;
};

// Stops at the first malformed entry and returns false. The entries read before it are still in
// out, so the caller must discard out on failure.
bool ReadPrivilegedSchemes(v8::Isolate* isolate, v8::Local<v8::Value> value,
                           std::vector<PrivilegedScheme>* out) {
  if (!value->IsArray())
    return false;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array = value.As<v8::Array>();
  for (uint32_t i = 0; i < array->Length(); ++i) {
    v8::Local<v8::Value> element;
    if (!array->Get(context, i).ToLocal(&element) || !element->IsObject())
      return false;
    gin_helper::Dictionary dict(isolate, element.As<v8::Object>());
    v8::Local<v8::Value> scheme;
    // The scheme has to be a string already; a number such as 5 is refused rather than turned into
    // "5".
    if (!dict.Get("scheme", &scheme) || !scheme->IsString())
      return false;
    PrivilegedScheme spec;
    if (!gin::ConvertFromV8(isolate, scheme, &spec.scheme))
      return false;
    v8::Local<v8::Value> privileges;
    // Missing privileges, or a value that isn't an object, are not an error; the flags then keep
    // their false defaults.
    if (dict.Get("privileges", &privileges) && privileges->IsObject()) {
      gin_helper::Dictionary p(isolate, privileges.As<v8::Object>());
      // Goes by JavaScript truthiness: 1 or "yes" switches a flag on, while 0, an empty string or
      // a missing key leaves it off.
      auto flag = [&](const char* name) {
        v8::Local<v8::Value> v;
        return p.Get(name, &v) && v->BooleanValue(isolate);
      };
      spec.standard = flag("standard");
      spec.secure = flag("secure");
      spec.bypass_csp = flag("bypassCSP");
      spec.allow_service_workers = flag("allowServiceWorkers");
      spec.support_fetch_api = flag("supportFetchAPI");
      spec.cors_enabled = flag("corsEnabled");
      spec.stream = flag("stream");
      spec.code_cache = flag("codeCache");
    }
    out->push_back(std::move(spec));
  }
  return true;
}

// Works in three stages: check the timing and the arguments, put each scheme in the lists of this
// process, then write the lists out as command line switches. Any throw comes before the first
// list is touched.
void RegisterSchemesAsPrivileged(gin_helper::Arguments* args) {
  gin_helper::ErrorThrower thrower(args->isolate());
  // The url library's scheme lists are plain globals without locking, so they may only be changed
  // while nothing else is using them.
  if (IsReady()) {
    thrower.ThrowError(
        "protocol.registerSchemesAsPrivileged should be called before app is "
        "ready");
    return;
  }
  std::vector<PrivilegedScheme> specs;
  v8::Local<v8::Value> value = args->PeekNext();
  if (value.IsEmpty() || !ReadPrivilegedSchemes(args->isolate(), value, &specs)) {
    thrower.ThrowError("Argument must be an array of custom schemes.");
    return;
  }
  // A pass of its own, so that a bad entry can't leave the earlier ones applied. With a first
  // entry that is standard and a second that asks for codeCache alone, this throws before the
  // first is registered.
  for (const PrivilegedScheme& spec : specs) {
    if (spec.code_cache && !spec.standard) {
      thrower.ThrowError(
          "Code cache can only be enabled when the custom scheme is registered "
          "as standard scheme.");
      return;
    }
  }
  content::SchemeRegistry& registry = content::GetSchemeRegistry();
  std::vector<std::string> secure, bypass_csp, cors, fetch, service_workers;
  // The privileges are independent: a scheme goes into each list whose flag it has, and codeCache,
  // checked above, is the one that needs another.
  for (const PrivilegedScheme& spec : specs) {
    const std::string& scheme = spec.scheme;
    if (spec.standard) {
      url::AddStandardScheme(scheme, url::SCHEME_WITH_HOST);
      StandardSchemes().push_back(scheme);
      registry.AddScheme(content::SchemeList::kStandard, scheme);
    }
    if (spec.secure) {
      secure.push_back(scheme);
      // The url library and the content registry keep separate lists, so a scheme has to be added
      // to both; the same holds for standard and CORS schemes.
      url::AddSecureScheme(scheme);
      registry.AddScheme(content::SchemeList::kSecure, scheme);
    }
    if (spec.bypass_csp) {
      bypass_csp.push_back(scheme);
      registry.AddScheme(content::SchemeList::kCspBypassing, scheme);
    }
    if (spec.cors_enabled) {
      cors.push_back(scheme);
      url::AddCorsEnabledScheme(scheme);
      registry.AddScheme(content::SchemeList::kCorsEnabled, scheme);
    }
    if (spec.support_fetch_api) {
      fetch.push_back(scheme);
      registry.AddScheme(content::SchemeList::kFetch, scheme);
    }
    if (spec.allow_service_workers) {
      service_workers.push_back(scheme);
      registry.AddScheme(content::SchemeList::kServiceWorker, scheme);
    }
    if (spec.stream) {
      StreamingSchemes().push_back(scheme);
      registry.AddScheme(content::SchemeList::kStreaming, scheme);
    }
    if (spec.code_cache) {
      CodeCacheSchemes().push_back(scheme);
      registry.AddScheme(content::SchemeList::kCodeCache, scheme);
    }
  }
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  // Joins a list with commas, so schemes "a" and "b" give the value "a,b". An empty list adds no
  // switch, which keeps an absent privilege apart from an empty value.
  auto append = [&](const char* name, const std::vector<std::string>& list) {
    if (!list.empty())
      command_line->AppendSwitchASCII(name, base::JoinString(list, ","));
  };
  append("secure-schemes", secure);
  append("bypasscsp-schemes", bypass_csp);
  append("cors-schemes", cors);
  append("fetch-schemes", fetch);
  append("service-worker-schemes", service_workers);
  append("standard-schemes", StandardSchemes());
  append("streaming-schemes", StreamingSchemes());
  append("code-cache-schemes", CodeCacheSchemes());
}

// Returns a copy, which becomes a new JavaScript array; changing that array in script doesn't
// alter the native list.
std::vector<std::string> GetStandardSchemesForJs() {
  return StandardSchemes();
}

}  // namespace

// Gives out the live list, not a snapshot: a later registration shows through the reference, and
// may invalidate iterators held into it.
const std::vector<std::string>& GetStandardSchemes() {
  return StandardSchemes();
}

namespace api {

gin::WrapperInfo Protocol::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> Protocol::Create(v8::Isolate* isolate,
                                      KestruneBrowserContext* context) {
  // The raw new is deliberate: a gin wrappable belongs to its JavaScript wrapper and is deleted
  // after that is collected. An empty handle comes back when no wrapper can be made.
  auto* protocol = new Protocol(context);
  v8::Local<v8::Object> wrapper;
  if (!protocol->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  return wrapper;
}

Protocol::Protocol(KestruneBrowserContext* context)
    : registry_(context->GetSchemeHandlerRegistry()) {}

Protocol::~Protocol() = default;

// The shared body of all the register and intercept methods. A missing or wrongly typed argument
// throws, while a refusal by the registry only gives false, so script has to look at the result.
bool Protocol::RegisterOrIntercept(ProtocolType type, bool intercept,
                                   gin::Arguments* args) {
  std::string scheme;
  if (!args->GetNext(&scheme)) {
    args->ThrowError();
    return false;
  }
  JsHandler js;
  // Peeking first lets the type be checked without consuming the argument; GetNext then converts
  // it and moves on, leaving the optional callback next in line.
  v8::Local<v8::Value> handler = args->PeekNext();
  if (handler.IsEmpty() || !handler->IsFunction() || !args->GetNext(&js)) {
    args->ThrowError();
    return false;
  }
  SchemeHandler native = MakeSchemeHandler(args->isolate(), std::move(js));
  const bool ok = intercept
                      ? registry_->InterceptProtocol(type, scheme, native)
                      : registry_->RegisterProtocol(type, scheme, native);
  // The code passed is the one to report on failure, and is chosen even when the call succeeded.
  RunDeprecatedCallback(args, ok, intercept ? kIntercepted : kRegistered);
  return ok;
}

// The argument after the scheme may be the old callback. False means the registry had nothing to
// remove, and doesn't throw.
bool Protocol::Unregister(gin::Arguments* args) {
  std::string scheme;
  if (!args->GetNext(&scheme)) {
    args->ThrowError();
    return false;
  }
  const bool ok = registry_->UnregisterProtocol(scheme);
  RunDeprecatedCallback(args, ok, kNotRegistered);
  return ok;
}

// The counterpart of Unregister for intercepts. The two go through separate registry calls, so
// undoing an intercept is not done by unregistering the scheme.
bool Protocol::Unintercept(gin::Arguments* args) {
  std::string scheme;
  if (!args->GetNext(&scheme)) {
    args->ThrowError();
    return false;
  }
  const bool ok = registry_->UninterceptProtocol(scheme);
  RunDeprecatedCallback(args, ok, kNotIntercepted);
  return ok;
}

bool Protocol::IsRegistered(const std::string& scheme) {
  return registry_->IsProtocolRegistered(scheme);
}

bool Protocol::IsIntercepted(const std::string& scheme) {
  return registry_->IsProtocolIntercepted(scheme);
}

// Answers at once with an already resolved promise; the promise is there for the API's shape, not
// because work is pending. The warning comes out even when the argument turns out to be bad.
v8::Local<v8::Promise> Protocol::IsHandledDeprecated(
    gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::EmitWarning(
      isolate, ProcessObject(isolate),
      "The protocol.isProtocolHandled API is deprecated, use "
      "protocol.isProtocolRegistered or protocol.isProtocolIntercepted "
      "instead.",
      "ProtocolDeprecateIsProtocolHandled");
  std::string scheme;
  if (!args->GetNext(&scheme)) {
    args->ThrowError();
    // The exception is already pending, so the empty handle is never seen by script as a value.
    return v8::Local<v8::Promise>();
  }
  bool handled = registry_->IsProtocolRegistered(scheme) ||
                 registry_->IsProtocolIntercepted(scheme);
  // These count as handled with nothing registered: "file" gives true, while an unregistered "foo"
  // gives false. The comparison is exact, so "HTTP" doesn't match.
  for (const char* builtin :
       {"about", "file", "http", "https", "data", "filesystem"})
    handled = handled || scheme == builtin;
  return gin_helper::Promise<bool>::CreateResolved(isolate, handled);
}

gin::ObjectTemplateBuilder Protocol::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  // Each script name is bound to its own template instance, so the protocol type is fixed here and
  // is not an argument script can pass. A new type needs both a register and an intercept line.
  return gin::Wrappable<Protocol>::GetObjectTemplateBuilder(isolate)
      .SetMethod("registerStringProtocol", &Protocol::Register<ProtocolType::kString>)
      .SetMethod("registerBufferProtocol", &Protocol::Register<ProtocolType::kBuffer>)
      .SetMethod("registerFileProtocol", &Protocol::Register<ProtocolType::kFile>)
      .SetMethod("registerHttpProtocol", &Protocol::Register<ProtocolType::kHttp>)
      .SetMethod("registerStreamProtocol", &Protocol::Register<ProtocolType::kStream>)
      .SetMethod("registerProtocol", &Protocol::Register<ProtocolType::kGeneric>)
      .SetMethod("unregisterProtocol", &Protocol::Unregister)
      .SetMethod("isProtocolRegistered", &Protocol::IsRegistered)
      .SetMethod("interceptStringProtocol", &Protocol::Intercept<ProtocolType::kString>)
      .SetMethod("interceptBufferProtocol", &Protocol::Intercept<ProtocolType::kBuffer>)
      .SetMethod("interceptFileProtocol", &Protocol::Intercept<ProtocolType::kFile>)
      .SetMethod("interceptHttpProtocol", &Protocol::Intercept<ProtocolType::kHttp>)
      .SetMethod("interceptStreamProtocol", &Protocol::Intercept<ProtocolType::kStream>)
      .SetMethod("interceptProtocol", &Protocol::Intercept<ProtocolType::kGeneric>)
      .SetMethod("uninterceptProtocol", &Protocol::Unintercept)
      .SetMethod("isProtocolIntercepted", &Protocol::IsIntercepted)
      .SetMethod("isProtocolHandled", &Protocol::IsHandledDeprecated);
}

const char* Protocol::GetTypeName() {
  return "Protocol";
}

}  // namespace api

}  // namespace kestrune

namespace {

// Exports the process-wide calls alone; a Protocol object belongs to a browser context and is made
// through Protocol::Create.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("registerSchemesAsPrivileged",
                 &kestrune::RegisterSchemesAsPrivileged);
  dict.SetMethod("getStandardSchemes", &kestrune::GetStandardSchemesForJs);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_protocol, Initialize)
