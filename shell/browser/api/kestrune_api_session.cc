/*
 * Ties one script Session to each browser context and carries settings, network and storage
 * requests and permission handlers from script to that context. fromPartition and fromPath choose
 * a context and end in CreateFrom, which returns the linked session or makes, pins and announces a
 * new one. Settings go to the context or its preferences; slower requests return a promise that a
 * callback from the engine settles. Script handlers are wrapped in native callbacks that open a
 * handle scope and convert the arguments first.
 */
#include "shell/browser/api/kestrune_api_session.h"

#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/storage_partition.h"
#include "shell/browser/net/cert_verify_proc_holder.h"
#include "shell/common/gin_converters/net_converter.h"
#include "net/base/net_errors.h"

#include <memory>
#include <utility>

#include "base/strings/string_util.h"
#include "base/unguessable_token.h"
#include "components/prefs/pref_service.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "shell/browser/api/kestrune_api_app.h"
#include "shell/browser/api/kestrune_api_cookies.h"
#include "shell/browser/api/kestrune_api_net_log.h"
#include "shell/browser/api/kestrune_api_service_worker_context.h"
#include "shell/browser/api/kestrune_api_web_request.h"
#include "shell/browser/api/kestrune_api_protocol.h"
#include "shell/browser/api/kestrune_api_data_pipe_holder.h"
#include "shell/browser/bluetooth/kestrune_bluetooth_delegate.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/media/media_device_id_salt.h"
#include "shell/browser/partition_prefs.h"
#include "shell/browser/session_preferences.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

namespace {

// The test for this prefix is case-sensitive, so "Persist:a" counts as a name without it.
constexpr char kPersistPrefix[] = "persist:";

// Held by the context: its session, found again without a lookup table.
class SessionLink : public base::SupportsUserData::Data {
 public:
  explicit SessionLink(Session* session) : session(session) {}
  // Borrowed, not owned. The session removes the link in its destructor, so the context isn't left
  // with a pointer to a deleted session.
  Session* const session;
};

// Its address is the key under which the link is stored; the value has no meaning.
const char kSessionLinkKey = 0;

}  // namespace

gin::WrapperInfo Session::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
Session* Session::FromBrowserContext(KestruneBrowserContext* context) {
  // The cast holds because this key is used for nothing but a SessionLink. Null means that the
  // context has had no session yet or that its session has been destroyed.
  auto* link = static_cast<SessionLink*>(context->GetUserData(&kSessionLinkKey));
  return link ? link->session : nullptr;
}

// static
gin::Handle<Session> Session::CreateFrom(v8::Isolate* isolate,
                                         KestruneBrowserContext* context) {
  // An existing session is handed back as it is, without a second "session-created" event.
  if (Session* existing = FromBrowserContext(context))
    return gin::CreateHandle(isolate, existing);
  // Wrappers come from the constructor's instance template.
  GetConstructor(isolate, isolate->GetCurrentContext());
  // The constructor stores the link in the context, so from here on FromBrowserContext() finds
  // this session.
  gin::Handle<Session> handle =
      gin::CreateHandle(isolate, new Session(isolate, context));
  if (handle.IsEmpty()) return handle;
  // Pinned before the event goes out, because listeners run script, and the session must stay
  // alive even if script keeps no reference. The destructor undoes the pin.
  handle->Pin(isolate);
  v8::Local<v8::Object> app;
  // Listeners run before the caller gets the session, so they can set it up first. If the app
  // object has no wrapper, the event is skipped and the session is still returned.
  if (App::Get()->GetWrapper(isolate).ToLocal(&app)) {
    gin_helper::EmitEventValue(isolate, app, "session-created",
                               {handle.ToV8()});
  }
  return handle;
}

// static
gin::Handle<Session> Session::FromPartition(v8::Isolate* isolate,
                                            const std::string& partition,
                                            base::Value::Dict options) {
  // The name decides the second argument to From(): false for an empty name and for "persist:"
  // names, true for the rest. So "persist:mail" asks for "mail" with false, while "mail" asks for
  // "mail" with true.
  KestruneBrowserContext* context;
  if (partition.empty()) {
    context = KestruneBrowserContext::From("", false, std::move(options));
  } else if (base::StartsWith(partition, kPersistPrefix)) {
    // sizeof counts the terminating null, so 9 - 1 = 8 characters are cut off. A bare "persist:"
    // leaves an empty name and makes the same request as an empty partition.
    context = KestruneBrowserContext::From(
        partition.substr(sizeof(kPersistPrefix) - 1), false,
        std::move(options));
  } else {
    context = KestruneBrowserContext::From(partition, true, std::move(options));
  }
  return CreateFrom(isolate, context);
}

// static
std::optional<gin::Handle<Session>> Session::FromPath(
    v8::Isolate* isolate,
    const base::FilePath& path,
    base::Value::Dict options) {
  // Relative paths are refused and not resolved, so the result can't depend on the working
  // directory. The binding turns nullopt into null.
  if (path.empty() || !path.IsAbsolute()) return std::nullopt;
  return CreateFrom(isolate,
                    KestruneBrowserContext::FromPath(path, std::move(options)));
}

// static
gin::Handle<Session> Session::New(gin::Arguments* args) {
  // Makes no session, since a session needs a context to stand for; they come from CreateFrom().
  return gin::Handle<Session>();
}

// Takes a context that has no link yet, which CreateFrom() checks, since storing a second link
// would replace the first. The network emulation token is drawn once and so is the same for the
// session's whole life.
Session::Session(v8::Isolate* isolate, KestruneBrowserContext* context)
    : isolate_(isolate),
      context_(context),
      network_emulation_token_(base::UnguessableToken::Create().ToString()) {
  context->GetDownloadManager()->AddObserver(this);
  // SetPreloads() and GetPreloads() use the preferences object without a null test, so it has to
  // be attached here.
  SessionPreferences::CreateForBrowserContext(context);
  // The context owns the link object, while the link merely points back at this session.
  context->SetUserData(&kSessionLinkKey, std::make_unique<SessionLink>(this));
  InstallSpellcheckObserver();
  InstallExtensionObserver();
}

Session::~Session() {
  // The steps that need the context come before context_ is cleared further down. Leaving the
  // download manager's observer list matters because the manager may go on sending notices after
  // this object is gone.
  if (context_) context_->GetDownloadManager()->RemoveObserver(this);
  RemoveSpellcheckObserver();
  RemoveExtensionObserver();
  // The context outlives its session: it must not find it any more.
  if (context_ && FromBrowserContext(context_) == this)
    context_->SetUserData(&kSessionLinkKey, nullptr);
  context_ = nullptr;
  Unpin();
}

const char* Session::GetTypeName() {
  return GetClassName();
}

bool Session::IsPersistent() {
  return !context_->IsOffTheRecord();
}

v8::Local<v8::Value> Session::GetStoragePath(v8::Isolate* isolate) {
  // An off-the-record context has no folder to report, so script gets null and not a path.
  if (context_->IsOffTheRecord()) return v8::Null(isolate);
  return gin::ConvertToV8(isolate, context_->GetPath());
}

void Session::SetUserAgent(const std::string& user_agent,
                           gin_helper::Arguments* args) {
  context_->SetUserAgent(user_agent);
  std::string languages;
  // The languages are an optional second argument. Without them, or if they don't convert to a
  // string, the user agent changes alone and the accepted languages stay as they were.
  if (args->GetNext(&languages)) context_->SetAcceptLanguages(languages);
}

std::string Session::GetUserAgent() {
  return context_->GetUserAgent();
}

void Session::SetPreloads(const std::vector<base::FilePath>& preloads) {
  SessionPreferences* preferences =
      SessionPreferences::FromBrowserContext(context_);
  // Writes only on a real difference; the comparison covers both the paths and their order.
  if (preferences->preloads() != preloads) preferences->set_preloads(preloads);
}

std::vector<base::FilePath> Session::GetPreloads() {
  return SessionPreferences::FromBrowserContext(context_)->preloads();
}

void Session::SetDownloadPath(const base::FilePath& path) {
  // Stored as a preference of this context, so it doesn't touch the download folder of other
  // sessions.
  context_->prefs()->SetFilePath(PartitionPrefs::kDownloadDefaultDirectory,
                                 path);
}

std::vector<std::string> Session::GetSpellCheckerLanguages() {
  std::vector<std::string> languages;
  for (const base::Value& value :
       context_->prefs()->GetList(PartitionPrefs::kSpellCheckDictionaries)) {
    // The list is read from preferences, whose entries can be of other types; those are left out
    // and not treated as errors.
    if (value.is_string()) languages.push_back(value.GetString());
  }
  return languages;
}

void Session::SetSpellCheckerEnabled(bool enabled) {
  // The preference is the single place for this state: the isSpellCheckerEnabled method and the
  // spellCheckerEnabled property both read it back.
  context_->prefs()->SetBoolean(PartitionPrefs::kEnableSpellChecking, enabled);
}

v8::Local<v8::Promise> Session::GetBlobData(v8::Isolate* isolate,
                                           const std::string& identifier) {
  gin::Handle<DataPipeHolder> holder = DataPipeHolder::From(isolate, identifier);
  // An unknown identifier gives a rejected promise and not an exception, so script handles the two
  // kinds of failure in one place.
  if (holder.IsEmpty()) {
    gin_helper::Promise<void> promise(isolate);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    promise.RejectWithErrorMessage("Could not get blob data handle");
    return handle;
  }
  return holder->ReadAll(isolate);
}

v8::Local<v8::Promise> Session::GetCacheSize(v8::Isolate* isolate) {
  // The size is passed as a double because that is what a script number is; it stays exact up to
  // 2^53 bytes.
  gin_helper::Promise<double> promise(isolate);
  // The handle must be taken before the promise is moved into the callback, as the moved-from
  // object can't supply it any more.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  context_->GetDefaultStoragePartition()->GetNetworkContext()
      ->ComputeHttpCacheSize(base::BindOnce(
          [](gin_helper::Promise<double> promise, int64_t size) {
            // One number carries both results: zero or more is a size in bytes, a negative value
            // is a network error code. So -2 rejects with the text for ERR_FAILED, while 0
            // resolves as an empty cache.
            if (size < 0) {
              promise.RejectWithErrorMessage(
                  net::ErrorToString(static_cast<int>(size)));
              return;
            }
            promise.Resolve(static_cast<double>(size));
          },
          std::move(promise)));
  return handle;
}

namespace {

// A promise settled when the network context answers.
using NetworkCall = void (network::mojom::NetworkContext::*)(
    base::OnceCallback<void(bool)>);

// Shared by the three cache-clearing methods, which differ just in the member function they pass.
// That function must take a single callback with a bool, which the NetworkCall type enforces.
v8::Local<v8::Promise> CallNetworkContext(v8::Isolate* isolate,
                                          KestruneBrowserContext* context,
                                          NetworkCall call) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  network::mojom::NetworkContext* network_context =
      context->GetDefaultStoragePartition()->GetNetworkContext();
  (network_context->*call)(base::BindOnce(
      [](gin_helper::Promise<void> promise, bool done) {
        promise.Resolve();
      },
      std::move(promise)));
  return handle;
}

}  // namespace

v8::Local<v8::Promise> Session::ClearCache(v8::Isolate* isolate) {
  return CallNetworkContext(isolate, context_,
                            &network::mojom::NetworkContext::ClearHttpCache);
}

// Drops the cached name lookups of this session's partition; the promise settles once the network
// context has called back.
v8::Local<v8::Promise> Session::ClearHostResolverCache(v8::Isolate* isolate) {
  return CallNetworkContext(isolate, context_,
                            &network::mojom::NetworkContext::ClearHostCache);
}

v8::Local<v8::Promise> Session::ClearAuthCache(v8::Isolate* isolate) {
  return CallNetworkContext(
      isolate, context_, &network::mojom::NetworkContext::ClearHttpAuthCache);
}

void Session::FlushStorageData() {
  content::StoragePartition* partition = context_->GetDefaultStoragePartition();
  // The empty callback is there because the call demands one. Nothing waits for it, so this method
  // returns before the flush has finished and script gets no sign of its end.
  partition->GetNetworkContext()->FlushCachedData(
      base::BindOnce([](bool done) {}));
  partition->Flush();
}

namespace {

// A mask of the bits of the names in `value` (ASCII lower-cased), or
// `all` when `value` is no array of strings.
uint32_t ReadMask(v8::Isolate* isolate,
                  v8::Local<v8::Value> value,
                  const std::vector<std::pair<const char*, uint32_t>>& table,
                  uint32_t all) {
  std::vector<std::string> names;
  // A value of the wrong type keeps the caller's mask, while an empty array converts well and
  // gives 0, which selects nothing.
  if (!gin::ConvertFromV8(isolate, value, &names)) return all;
  uint32_t mask = 0;
  for (const std::string& name : names) {
    const std::string lower = base::ToLowerASCII(name);
    // Unknown names add no bit and raise no error. With the quota table, ["Temporary", "syncable"]
    // gives 0x1 | 0x4 = 0x5, and ["temporary", "other"] gives 0x1.
    for (const auto& [known, bit] : table) {
      if (lower == known) mask |= bit;
    }
  }
  return mask;
}

}  // namespace

// Reads one optional object with "origin", "storages" and "quotas". Each field is independent: a
// missing one keeps its default while the others still apply.
v8::Local<v8::Promise> Session::ClearStorageData(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  using Partition = content::StoragePartition;
  // Built on the first call and kept, since it is the same for every session.
  static const std::vector<std::pair<const char*, uint32_t>> kStorages = {
      {"cookies", Partition::REMOVE_DATA_MASK_COOKIES},
      {"filesystem", Partition::REMOVE_DATA_MASK_FILE_SYSTEMS},
      {"indexdb", Partition::REMOVE_DATA_MASK_INDEXEDDB},
      {"localstorage", Partition::REMOVE_DATA_MASK_LOCAL_STORAGE},
      {"shadercache", Partition::REMOVE_DATA_MASK_SHADER_CACHE},
      {"websql", Partition::REMOVE_DATA_MASK_WEBSQL},
      {"serviceworkers", Partition::REMOVE_DATA_MASK_SERVICE_WORKERS},
      {"cachestorage", Partition::REMOVE_DATA_MASK_CACHE_STORAGE},
  };
  static const std::vector<std::pair<const char*, uint32_t>> kQuotas = {
      {"temporary", 0x1}, {"syncable", 0x4}};
  GURL origin;
  // Both masks start with all bits set, so a call without options covers every kind of storage and
  // quota.
  uint32_t storage_mask = 0xFFFFFFFF;
  uint32_t quota_mask = 0xFFFFFFFF;
  v8::Local<v8::Value> value;
  if (args->GetNext(&value) && value->IsObject()) {
    v8::Local<v8::Object> options = value.As<v8::Object>();
    v8::Local<v8::Context> js_context = isolate->GetCurrentContext();
    // Asks Has() first, so that an absent key leaves the default alone instead of being read as
    // undefined. If the lookup or a getter throws, the lambda returns false and the field counts
    // as absent.
    auto get = [&](const char* key, v8::Local<v8::Value>* out) {
      v8::Local<v8::String> name = gin::StringToV8(isolate, key);
      return options->Has(js_context, name).FromMaybe(false) &&
             options->Get(js_context, name).ToLocal(out);
    };
    v8::Local<v8::Value> field;
    GURL url;
    // Both tests are needed, because a string can convert to a GURL that isn't valid. In that case
    // `origin` stays empty, as if the field were absent.
    if (get("origin", &field) && gin::ConvertFromV8(isolate, field, &url) &&
        url.is_valid()) {
      origin = url;
    }
    if (get("storages", &field))
      storage_mask = ReadMask(isolate, field, kStorages, storage_mask);
    if (get("quotas", &field))
      quota_mask = ReadMask(isolate, field, kQuotas, quota_mask);
  }
  content::StoragePartition* partition = context_->GetDefaultStoragePartition();
  // The salt goes together with the cookies. As the default mask contains the cookie bit, a call
  // without options resets it too, while storages: ["localstorage"] leaves it alone.
  if (storage_mask & Partition::REMOVE_DATA_MASK_COOKIES)
    MediaDeviceIDSalt::Reset(context_->prefs());
  // The promise travels inside the callback, so it resolves when the partition reports that it is
  // done and not when this method returns.
  partition->ClearData(
      storage_mask, quota_mask, origin,
      base::BindOnce([](gin_helper::Promise<void> promise) { promise.Resolve(); },
                     std::move(promise)));
  return handle;
}

void Session::SetCertificateVerifyProc(v8::Local<v8::Value> value,
                                       gin_helper::Arguments* args) {
  content::StoragePartition* partition =
      context_->GetDefaultStoragePartition();
  // An empty factory takes out a procedure set earlier. This comes before the function test
  // because null is a permitted value.
  if (value->IsNull()) {
    partition->SetCertVerifierClientFactory({});
    return;
  }
  using Js = base::RepeatingCallback<void(const CertVerifyRequest&,
                                          v8::Local<v8::Value>)>;
  Js js;
  // IsFunction() is tested first so that other values are refused before a conversion is tried.
  // After the throw the procedure already in place stays.
  if (!value->IsFunction() || !gin::ConvertFromV8(args->isolate(), value, &js)) {
    args->ThrowTypeError("Must pass null or function");
    return;
  }
  // Binds the isolate and the script function, not the session, so the procedure doesn't rely on
  // this object being alive. The handle scope is needed because the request arrives from native
  // code.
  CertVerifyProcHolder::VerifyProcedure proc = base::BindRepeating(
      [](v8::Isolate* isolate, const Js& js, const CertVerifyRequest& request,
         base::OnceCallback<void(int)> callback) {
        v8::HandleScope scope(isolate);
        // The verdict comes back through a one-time callback wrapped as a script function, so
        // script may answer later, after its handler has returned.
        js.Run(request, gin_helper::ConvertOnceCallbackToJS(
                            isolate, std::move(callback)));
      },
      isolate_, js);
  // Each context of the partition (one per start of the service) gets a
  // holder of its own.
  partition->SetCertVerifierClientFactory(base::BindRepeating(
      [](const CertVerifyProcHolder::VerifyProcedure& proc) {
        return CertVerifyProcHolder::Bind(proc);
      },
      proc));
}

// Reads the preference on each call, so it also reflects a change made somewhere other than this
// session object.
bool Session::IsSpellCheckerEnabled() {
  return context_->prefs()->GetBoolean(PartitionPrefs::kEnableSpellChecking);
}

namespace {

// Handlers are functions or null; anything else is refused as a whole.
template <typename Handler>
bool ReadHandler(v8::Local<v8::Value> value,
                 gin_helper::Arguments* args,
                 Handler* handler) {
  // Null succeeds but leaves `*handler` empty. Callers must therefore test the handler as well as
  // the return value: true with an empty handler means "remove the current one".
  if (value->IsNull()) return true;
  if (value->IsFunction() &&
      gin::ConvertFromV8(args->isolate(), value, handler)) {
    return true;
  }
  // Callers return at once on false, so a bad value leaves the handler set earlier in force.
  args->ThrowTypeError("Must pass null or function");
  return false;
}

using JsValue = v8::Local<v8::Value>;
using JsDetailsHandler = base::RepeatingCallback<JsValue(base::Value::Dict)>;

// Follows script's own truth rules, so 1 and "no" both count as true. An empty answer counts as
// false, which makes a handler without a result refuse.
bool IsTruthy(v8::Isolate* isolate, JsValue answer) {
  return !answer.IsEmpty() && answer->BooleanValue(isolate);
}

// An answer that is no array of strings protects nothing.
std::vector<uint8_t> ClassCodes(v8::Isolate* isolate, JsValue answer) {
  std::vector<std::string> names;
  if (answer.IsEmpty() || !gin::ConvertFromV8(isolate, answer, &names))
    return std::vector<uint8_t>();
  return KestrunePermissionManager::ProtectedClassCodes(names);
}

// A handler called with one details object, its answer read by `read`.
template <typename R>
base::RepeatingCallback<R(const base::Value::Dict&)> WrapDetailsHandler(
    v8::Isolate* isolate,
    const JsDetailsHandler& js,
    R (*read)(v8::Isolate*, JsValue)) {
  // The scope has to stay open until `read` is done, because the answer is a local handle inside
  // it. `read` turns it into a plain C++ value that can leave the scope.
  return base::BindRepeating(
      [](v8::Isolate* isolate, const JsDetailsHandler& js,
         R (*read)(v8::Isolate*, JsValue), const base::Value::Dict& details) {
        v8::HandleScope scope(isolate);
        // Cloned because the script callback takes the details by value, while the caller keeps
        // its own.
        return read(isolate, js.Run(details.Clone()));
      },
      isolate, js, read);
}

}  // namespace

// Wraps a script function that answers through a callback and so may decide later, unlike the
// check handler, whose return value is the answer.
void Session::SetPermissionRequestHandler(v8::Local<v8::Value> value,
                                          gin_helper::Arguments* args) {
  using Js = base::RepeatingCallback<void(
      content::WebContents*, blink::PermissionType, JsValue, base::Value::Dict)>;
  Js js;
  if (!ReadHandler(value, args, &js)) return;
  KestrunePermissionManager::RequestHandler handler;
  if (js) {
    handler = base::BindRepeating(
        [](v8::Isolate* isolate, const Js& js, content::WebContents* contents,
           blink::PermissionType permission,
           KestrunePermissionManager::StatusCallback callback,
           const base::Value::Dict& details) {
          v8::HandleScope scope(isolate);
          // The status callback can run once. It is moved into the script function, so from here
          // on script alone can give the answer.
          js.Run(contents, permission,
                 gin_helper::ConvertOnceCallbackToJS(isolate,
                                                     std::move(callback)),
                 details.Clone());
        },
        isolate_, js);
  }
  // `handler` is still empty when script passed null, and passing it on takes out the previous
  // one.
  context_->GetPermissionManager()->SetPermissionRequestHandler(handler);
}

// The answer is needed at once, so the script function's return value is used and no callback is
// handed over.
void Session::SetPermissionCheckHandler(v8::Local<v8::Value> value,
                                        gin_helper::Arguments* args) {
  using Js = base::RepeatingCallback<JsValue(
      content::WebContents*, blink::PermissionType, std::string,
      base::Value::Dict)>;
  Js js;
  if (!ReadHandler(value, args, &js)) return;
  KestrunePermissionManager::CheckHandler handler;
  if (js) {
    handler = base::BindRepeating(
        [](v8::Isolate* isolate, const Js& js, content::WebContents* contents,
           blink::PermissionType permission, const GURL& origin,
           const base::Value::Dict& details) {
          v8::HandleScope scope(isolate);
          // An origin that isn't valid is passed as an empty string, so the handler gets a string
          // in each case. The result is read inside the handle scope.
          return IsTruthy(isolate,
                          js.Run(contents, permission,
                                 origin.is_valid() ? origin.spec() : "",
                                 details.Clone()));
        },
        isolate_, js);
  }
  context_->GetPermissionManager()->SetPermissionCheckHandler(handler);
}

void Session::SetDevicePermissionHandler(v8::Local<v8::Value> value,
                                         gin_helper::Arguments* args) {
  JsDetailsHandler js;
  if (!ReadHandler(value, args, &js)) return;
  // Null becomes an explicit empty handler. IsTruthy decides how the answer is read: a truthy
  // value allows, anything else refuses.
  context_->GetPermissionManager()->SetDevicePermissionHandler(
      js ? WrapDetailsHandler(isolate_, js, &IsTruthy)
         : KestrunePermissionManager::DeviceCheckHandler());
}

void Session::SetUSBProtectedClassesHandler(v8::Local<v8::Value> value,
                                            gin_helper::Arguments* args) {
  JsDetailsHandler js;
  if (!ReadHandler(value, args, &js)) return;
  // Built like the device handler but read by ClassCodes, so script answers with a list of class
  // names and the permission manager receives numeric codes.
  context_->GetPermissionManager()->SetProtectedUSBHandler(
      js ? WrapDetailsHandler(isolate_, js, &ClassCodes)
         : KestrunePermissionManager::ProtectedUSBHandler());
}

void Session::SetBluetoothPairingHandler(v8::Local<v8::Value> value,
                                         gin_helper::Arguments* args) {
  using Js = base::RepeatingCallback<void(JsValue, JsValue)>;
  Js js;
  if (!ReadHandler(value, args, &js)) return;
  KestrunePermissionManager::BluetoothPairingHandler handler;
  if (js) {
    handler = base::BindRepeating(
        [](v8::Isolate* isolate, const Js& js,
           const base::Value::Dict& details,
           KestrunePermissionManager::PairCallback callback) {
          v8::HandleScope scope(isolate);
          // The asking frame travels as its id; the application sees it as
          // "frame", a WebFrameMain found again when read.
          base::Value::Dict copy = details.Clone();
          // The ids are read before they are removed, and removed before the conversion, so script
          // doesn't see the two raw numbers among the details.
          const std::optional<int> process_id =
              copy.FindInt(KestruneBluetoothDelegate::kFrameProcessIdKey);
          const std::optional<int> routing_id =
              copy.FindInt(KestruneBluetoothDelegate::kFrameRoutingIdKey);
          copy.Remove(KestruneBluetoothDelegate::kFrameProcessIdKey);
          copy.Remove(KestruneBluetoothDelegate::kFrameRoutingIdKey);
          v8::Local<v8::Value> object = gin::ConvertToV8(isolate, copy);
          // Both ids are needed to name a frame. If one is missing, or the frame has gone by now,
          // the details reach script without a "frame" property and the handler still runs.
          if (process_id && routing_id && object->IsObject()) {
            if (content::RenderFrameHost* frame =
                    content::RenderFrameHost::FromID(*process_id, *routing_id)) {
              gin_helper::Dictionary(isolate, object.As<v8::Object>())
                  .SetGetter("frame", frame);
            }
          }
          js.Run(object, gin_helper::ConvertOnceCallbackToJS(
                             isolate, std::move(callback)));
        },
        isolate_, js);
  }
  context_->GetPermissionManager()->SetBluetoothPairingHandler(handler);
}

// Does its own type test in place of ReadHandler() because its error text differs; the rule is the
// same, null or a function.
void Session::SetDisplayMediaRequestHandler(v8::Local<v8::Value> value,
                                            gin_helper::Arguments* args) {
  using Js = base::RepeatingCallback<void(content::MediaStreamRequest, JsValue)>;
  Js js;
  if (!value->IsNull() &&
      !(value->IsFunction() && gin::ConvertFromV8(args->isolate(), value, &js))) {
    args->ThrowTypeError(
        "Display media request handler must be null or a function");
    return;
  }
  KestruneBrowserContext::DisplayMediaRequestHandler handler;
  if (js) {
    handler = base::BindRepeating(
        [](v8::Isolate* isolate, const Js& js,
           const content::MediaStreamRequest& request,
           KestruneBrowserContext::DisplayMediaResponseCallbackJs callback) {
          v8::HandleScope scope(isolate);
          // The response callback is handed to script as a function, so the choice of a source can
          // wait for the user.
          js.Run(request, gin_helper::ConvertOnceCallbackToJS(
                              isolate, std::move(callback)));
        },
        isolate_, js);
  }
  context_->SetDisplayMediaRequestHandler(std::move(handler));
}

// Made on the first read and kept, so repeated reads of session.cookies give the same object. If
// making it fails, the result is undefined and nothing is stored, so the next read tries again.
v8::Local<v8::Value> Session::GetCookies(v8::Isolate* isolate) {
  if (cookies_.IsEmpty()) {
    v8::Local<v8::Value> cookies = Cookies::Create(isolate, context_);
    if (cookies.IsEmpty()) return v8::Undefined(isolate);
    cookies_.Reset(isolate, cookies);
  }
  return cookies_.Get(isolate);
}

// Follows GetCookies(): a failed attempt isn't remembered, and a successful one fixes the object
// for later reads.
v8::Local<v8::Value> Session::GetNetLog(v8::Isolate* isolate) {
  if (net_log_.IsEmpty()) {
    v8::Local<v8::Value> net_log = NetLog::Create(isolate, context_);
    if (net_log.IsEmpty()) return v8::Undefined(isolate);
    net_log_.Reset(isolate, net_log);
  }
  return net_log_.Get(isolate);
}

// The object starts to observe service workers when it is made, so no worker event reaches script
// before the first read of this property.
v8::Local<v8::Value> Session::GetServiceWorkers(v8::Isolate* isolate) {
  if (service_workers_.IsEmpty()) {
    v8::Local<v8::Value> workers = ServiceWorkerContext::Create(isolate, context_);
    if (workers.IsEmpty()) return v8::Undefined(isolate);
    service_workers_.Reset(isolate, workers);
  }
  return service_workers_.Get(isolate);
}

// Cached by the same pattern; the identity matters to script that sets something on the object and
// reads the property again later.
v8::Local<v8::Value> Session::GetWebRequest(v8::Isolate* isolate) {
  if (web_request_.IsEmpty()) {
    v8::Local<v8::Value> web_request = WebRequest::Create(isolate, context_);
    if (web_request.IsEmpty()) return v8::Undefined(isolate);
    web_request_.Reset(isolate, web_request);
  }
  return web_request_.Get(isolate);
}

// Tied to context_, so each session has a protocol object of its own.
v8::Local<v8::Value> Session::GetProtocol(v8::Isolate* isolate) {
  if (protocol_.IsEmpty()) {
    v8::Local<v8::Value> protocol = Protocol::Create(isolate, context_);
    if (protocol.IsEmpty()) return v8::Undefined(isolate);
    protocol_.Reset(isolate, protocol);
  }
  return protocol_.Get(isolate);
}

// static
void Session::FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype) {
  // Properties given one function are getters without a setter. spellCheckerEnabled has both and
  // shares its functions with the two methods of the same purpose; likewise storagePath and
  // getStoragePath() give the same value.
  gin_helper::ObjectTemplateBuilder(isolate, prototype)
      .SetMethod("isPersistent", &Session::IsPersistent)
      .SetMethod("getStoragePath", &Session::GetStoragePath)
      .SetProperty("storagePath", &Session::GetStoragePath)
      .SetProperty("cookies", &Session::GetCookies)
      .SetProperty("protocol", &Session::GetProtocol)
      .SetProperty("netLog", &Session::GetNetLog)
      .SetProperty("serviceWorkers", &Session::GetServiceWorkers)
      .SetProperty("webRequest", &Session::GetWebRequest)
      .SetMethod("setUserAgent", &Session::SetUserAgent)
      .SetMethod("getUserAgent", &Session::GetUserAgent)
      .SetMethod("setPreloads", &Session::SetPreloads)
      .SetMethod("getPreloads", &Session::GetPreloads)
      .SetMethod("setDownloadPath", &Session::SetDownloadPath)
      .SetMethod("downloadURL", &Session::DownloadURL)
      .SetMethod("createInterruptedDownload",
                 &Session::CreateInterruptedDownload)
      .SetMethod("getBlobData", &Session::GetBlobData)
      .SetMethod("getCacheSize", &Session::GetCacheSize)
      .SetMethod("clearCache", &Session::ClearCache)
      .SetMethod("clearHostResolverCache", &Session::ClearHostResolverCache)
      .SetMethod("clearAuthCache", &Session::ClearAuthCache)
      .SetMethod("flushStorageData", &Session::FlushStorageData)
      .SetMethod("clearStorageData", &Session::ClearStorageData)
      .SetMethod("clearCodeCaches", &Session::ClearCodeCaches)
      .SetMethod("setCodeCachePath", &Session::SetCodeCachePath)
      .SetMethod("setCertificateVerifyProc",
                 &Session::SetCertificateVerifyProc)
      .SetMethod("getSpellCheckerLanguages", &Session::GetSpellCheckerLanguages)
      .SetMethod("setSpellCheckerEnabled", &Session::SetSpellCheckerEnabled)
      .SetMethod("isSpellCheckerEnabled", &Session::IsSpellCheckerEnabled)
      .SetProperty("spellCheckerEnabled", &Session::IsSpellCheckerEnabled,
                   &Session::SetSpellCheckerEnabled)
      .SetMethod("setSpellCheckerLanguages", &Session::SetSpellCheckerLanguages)
      .SetProperty("availableSpellCheckerLanguages",
                   &Session::AvailableSpellCheckerLanguages)
      .SetMethod("setSpellCheckerDictionaryDownloadURL",
                 &Session::SetSpellCheckerDictionaryDownloadURL)
      .SetMethod("listWordsInSpellCheckerDictionary",
                 &Session::ListWordsInSpellCheckerDictionary)
      .SetMethod("addWordToSpellCheckerDictionary",
                 &Session::AddWordToSpellCheckerDictionary)
      .SetMethod("removeWordFromSpellCheckerDictionary",
                 &Session::RemoveWordFromSpellCheckerDictionary)
      .SetMethod("setPermissionRequestHandler",
                 &Session::SetPermissionRequestHandler)
      .SetMethod("setPermissionCheckHandler",
                 &Session::SetPermissionCheckHandler)
      .SetMethod("setDevicePermissionHandler",
                 &Session::SetDevicePermissionHandler)
      .SetMethod("setUSBProtectedClassesHandler",
                 &Session::SetUSBProtectedClassesHandler)
      .SetMethod("setBluetoothPairingHandler",
                 &Session::SetBluetoothPairingHandler)
      .SetMethod("setDisplayMediaRequestHandler",
                 &Session::SetDisplayMediaRequestHandler)
      .SetMethod("setProxy", &Session::SetProxy)
      .SetMethod("resolveProxy", &Session::ResolveProxy)
      .SetMethod("resolveHost", &Session::ResolveHost)
      .SetMethod("forceReloadProxyConfig", &Session::ForceReloadProxyConfig)
      .SetMethod("closeAllConnections", &Session::CloseAllConnections)
      .SetMethod("setSSLConfig", &Session::SetSSLConfig)
      .SetMethod("enableNetworkEmulation", &Session::EnableNetworkEmulation)
      .SetMethod("disableNetworkEmulation", &Session::DisableNetworkEmulation)
      .SetMethod("preconnect", &Session::Preconnect)
      .SetMethod("loadExtension", &Session::LoadExtension)
      .SetMethod("removeExtension", &Session::RemoveExtension)
      .SetMethod("getExtension", &Session::GetExtension)
      .SetMethod("getAllExtensions", &Session::GetAllExtensions);
}

}  // namespace kestrune::api

namespace {

// Options that are no object count as none.
base::Value::Dict ReadOptions(gin_helper::Arguments* args) {
  // Takes the next unread argument, so the caller must have consumed those before it. A conversion
  // that fails returns a new, empty dictionary and not this one, which might be partly filled.
  base::Value::Dict options;
  v8::Local<v8::Value> value;
  if (args->GetNext(&value) && value->IsObject() &&
      gin::ConvertFromV8(args->isolate(), value, &options)) {
    return options;
  }
  return base::Value::Dict();
}

// Throws by itself when it returns false, so callers just leave with a filler value.
bool CheckReady(gin_helper::Arguments* args) {
  if (kestrune::Browser::Get()->is_ready()) return true;
  args->ThrowTypeError("Session can only be received when app is ready");
  return false;
}

v8::Local<v8::Value> FromPartition(const std::string& partition,
                                   gin_helper::Arguments* args) {
  // Tested before Session::FromPartition(), which would otherwise create a browser context too
  // early.
  if (!CheckReady(args)) return v8::Null(args->isolate());
  // The partition name was consumed as the first parameter, so ReadOptions() sees the second
  // argument.
  return kestrune::api::Session::FromPartition(args->isolate(), partition,
                                               ReadOptions(args))
      .ToV8();
}

// Reads the path by hand so that a missing or null argument can be told from one of the wrong
// type. The first leaves `path` empty and ends in null, the second throws.
v8::Local<v8::Value> FromPath(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  base::FilePath path;
  v8::Local<v8::Value> first;
  if (args->GetNext(&first) && !first->IsNull() &&
      !gin::ConvertFromV8(isolate, first, &path)) {
    args->ThrowConversionError();
    return v8::Null(isolate);
  }
  // Comes after the path conversion, so a bad argument is reported even before the app is ready.
  if (!CheckReady(args)) return v8::Null(isolate);
  std::optional<gin::Handle<kestrune::api::Session>> session =
      kestrune::api::Session::FromPath(isolate, path, ReadOptions(args));
  // The cast gives both branches the same type. Null here means that the path was empty or not
  // absolute, and no exception was thrown.
  return session ? session->ToV8() : v8::Null(isolate).As<v8::Value>();
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // Exports the constructor whose template also shapes the wrappers that CreateFrom() makes, so
  // script can reach the prototype they share.
  dict.Set("Session",
           kestrune::api::Session::GetConstructor(isolate, context));
  dict.SetMethod("fromPartition", &FromPartition);
  dict.SetMethod("fromPath", &FromPath);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_session, Initialize)
