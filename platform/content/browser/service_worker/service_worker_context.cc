/*
 * Keeps a partition's service worker registrations, each with up to three versions: installing,
 * waiting and active. Register and Update fetch the script through a ScriptLoad, and
 * OnScriptLoaded turns its result into a new installing version or an error. The process running
 * that version then moves it on with DidEvaluateScript and SetVersionState; a report counts only
 * if it comes from the process in the version's `process_id`. `running_` records started workers
 * for the observers, and Load and Save keep activated versions in one JSON file. Erasing a
 * registration frees its versions, so pointers to either must not be used after such a call.
 */
#include "content/public/browser/service_worker_context.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/important_file_writer.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/threading/thread_restrictions.h"
#include "base/values.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "content/public/common/scheme_registry.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"
#include "services/network/public/cpp/secure_origin_allowlist.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

namespace {

// Lies in `directory_`; Save writes it whole and the constructor reads it through Load.
constexpr char kFileName[] = "registrations.json";
// A script larger than this is refused rather than held (and stored).
constexpr size_t kMaxScriptBytes = 8u << 20;

// Keeps the trailing slash, which makes the prefix test in ScopeIsAllowed stop at a path segment:
// /js/sw.js gives /js/, so /js/app is under it and /jsx is not. A path without a slash gives the
// root.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "/" : path.substr(0, slash + 1);
}

std::string Prefix(const GURL& scope, const GURL& script) {
  return "Failed to register a ServiceWorker for scope ('" + scope.spec() +
         "') with script ('" + script.spec() + "'): ";
}

}  // namespace

// The script of a new version, fetched through the partition's factory as
// the web fetches service worker scripts.
class ServiceWorkerContext::ScriptLoad
    : public network::mojom::URLLoaderClient,
      public mojo::DataPipeDrainer::Client {
 public:
  ScriptLoad(ServiceWorkerContext* context, int64_t registration_id,
             GURL script_url, GURL scope, bool module, int process_id,
             RegisterCallback callback)
      : context_(context),
        registration_id(registration_id),
        script_url(std::move(script_url)),
        scope(std::move(scope)),
        module(module),
        process_id(process_id),
        callback(std::move(callback)) {}

  // Asks for the script with no redirects followed and no cached copy used. The answer comes back
  // through the client methods below, and End closes the load whichever of them finishes it.
  void Start(network::mojom::URLLoaderFactory* factory) {
    auto request = std::make_unique<network::mojom::URLRequest>();
    request->url = script_url.spec();
    request->method = "GET";
    // Lets the server recognise a request for a worker script and refuse it if the resource is not
    // meant to be one.
    request->headers.push_back(network::MakeHttpHeader("Service-Worker", "script"));
    request->destination = network::mojom::RequestDestination::kScript;
    request->mode = network::mojom::RequestMode::kSameOrigin;
    request->credentials_mode = network::mojom::CredentialsMode::kSameOrigin;
    // The update check compares with the network's bytes, not a cached
    // copy.
    request->load_flags = net::LOAD_BYPASS_CACHE;
    // The initiator is the script's own origin, which makes the request same-origin as the mode
    // demands.
    request->request_initiator = url::Origin::Create(script_url).Serialize();
    factory->CreateLoaderAndStart(loader_.BindNewPipeAndPassReceiver(), 0, 0,
                                  std::move(request),
                                  receiver_.BindNewPipeAndPassRemote());
    receiver_.set_disconnect_handler(base::BindOnce(
        [](ScriptLoad* self) {
          // After OnComplete a closed pipe is normal, and the body may still be draining, so only
          // a loss before it counts as a failure. Unretained holds because `receiver_` is a member
          // and its handler goes with it.
          if (!self->completed_) self->End(net::ERR_FAILED);
        },
        base::Unretained(this)));
  }

  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override {
    status_ = head->http_status_code;
    // Lowercased here because IsJavaScriptMimeType compares exactly: Text/JavaScript would
    // otherwise be refused.
    mime_type_ = base::ToLowerASCII(head->mime_type);
    if (head->headers) {
      for (const auto& header : *head->headers) {
        // Header names are case-insensitive. If the header is repeated, the last value wins.
        if (base::EqualsCaseInsensitiveASCII(header->name, "Service-Worker-Allowed"))
          allowed_ = header->value;
      }
    }
    // Without a body pipe there will be no OnDataComplete, so the body is marked done now;
    // otherwise OnComplete would wait for it.
    if (body.is_valid())
      drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
    else
      body_done_ = true;
  }
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override {
    // A service worker's script may not redirect.
    End(net::ERR_UNSAFE_REDIRECT);
  }
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override {
    completed_ = true;
    net_error_ = status->error_code;
    // Completion and the end of the body come on separate pipes, in either order. A success ends
    // the load only when both are in, here or in OnDataComplete; an error ends it at once, since
    // the body no longer matters.
    if (net_error_ != net::OK || body_done_) End(net_error_);
  }
  void OnDataAvailable(const void* data, size_t num_bytes) override {
    // Tested before the append, so `body_` never grows past the limit: 8u << 20 is 8388608 bytes,
    // a script of exactly that size passes and one more byte fails the load.
    if (body_.size() + num_bytes > kMaxScriptBytes) {
      End(net::ERR_INSUFFICIENT_RESOURCES);
      return;
    }
    body_.append(static_cast<const char*>(data), num_bytes);
  }
  void OnDataComplete() override {
    body_done_ = true;
    // Covers the other order, where OnComplete came first and left its result in `net_error_`.
    if (completed_) End(net_error_);
  }

  // A plain pointer suffices because the context owns its loads through `loads_`.
  ServiceWorkerContext* const context_;
  // The registration that had this scope when the load began, or 0 for none. It is an id, not a
  // pointer, because the registration can be removed while the fetch runs.
  const int64_t registration_id;
  const GURL script_url;
  const GURL scope;
  const bool module;
  const int process_id;
  RegisterCallback callback;

 private:
  // The single way out of a load. `ended_` lets only the first cause through, so a size overflow
  // followed by OnComplete reports once.
  void End(int net_error) {
    if (ended_) return;
    ended_ = true;
    // The pipes are closed before the result is passed on, so no further callback can arrive for a
    // load that the context is about to delete.
    receiver_.reset();
    loader_.reset();
    drainer_.reset();
    // May delete this.
    context_->OnScriptLoaded(this, net_error, status_, mime_type_, allowed_,
                             std::move(body_));
  }

  mojo::Remote<network::mojom::URLLoader> loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> receiver_{this};
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  int status_ = 0;
  std::string mime_type_;
  std::string allowed_;
  std::string body_;
  int net_error_ = net::OK;
  bool completed_ = false;
  bool body_done_ = false;
  bool ended_ = false;
};

ServiceWorkerContext::ServiceWorkerContext(const base::FilePath& directory,
                                           FactoryGetter factory)
    : directory_(directory), factory_(std::move(factory)) {
  // Stored registrations are in place before the first call can come in, so an early lookup
  // already finds them.
  Load();
}

ServiceWorkerContext::~ServiceWorkerContext() {
  for (ServiceWorkerContextObserver& observer : observers_)
    observer.OnDestruct(this);
}

void ServiceWorkerContext::AddObserver(ServiceWorkerContextObserver* observer) {
  observers_.AddObserver(observer);
}

void ServiceWorkerContext::RemoveObserver(
    ServiceWorkerContextObserver* observer) {
  observers_.RemoveObserver(observer);
}

// static
bool ServiceWorkerContext::OriginCanRegister(const url::Origin& origin,
                                             const GURL& document_url,
                                             std::string* error) {
  const std::string scheme = document_url.scheme();
  // file: pages have an opaque origin: nothing to scope workers to.
  if (origin.opaque() || document_url.SchemeIsFile()) {
    *error = "The URL protocol of the current origin ('" +
             (origin.opaque() ? std::string("null") : origin.Serialize()) +
             "') is not supported.";
    return false;
  }
  // Schemes registered for service workers pass both tests that follow: they need be neither
  // HTTP(S) nor potentially trustworthy.
  const bool privileged =
      GetSchemeRegistry().Contains(SchemeList::kServiceWorker, scheme);
  if (!document_url.SchemeIsHTTPOrHTTPS() && !privileged) {
    *error = "The URL protocol of the current origin ('" + origin.Serialize() +
             "') is not supported.";
    return false;
  }
  if (!privileged && !network::IsUrlPotentiallyTrustworthy(document_url)) {
    *error = "Only secure origins are allowed.";
    return false;
  }
  return true;
}

// static
bool ServiceWorkerContext::ScopeIsAllowed(const GURL& scope,
                                          const GURL& script_url,
                                          const std::string& allowed,
                                          std::string* error) {
  // By default a worker may control only what lies under its script's directory: /js/sw.js allows
  // /js/app/ but not /.
  std::string max_scope = DirectoryOf(script_url.path());
  if (!allowed.empty()) {
    // The header value may be relative and is resolved against the script's URL. It replaces the
    // default rather than adding to it, so it can narrow the scope as well as widen it: "/" sent
    // with /js/sw.js allows the whole origin.
    GURL allowed_url = blink::ResolveURL(script_url, allowed);
    if (!allowed_url.is_valid() ||
        url::Origin::Create(allowed_url) != url::Origin::Create(script_url)) {
      *error = "The Service-Worker-Allowed header ('" + allowed +
               "') is not a URL of the script's origin.";
      return false;
    }
    max_scope = allowed_url.path();
  }
  // A plain string prefix test, so a header value without a trailing slash, such as /app, also
  // admits /apple.
  if (!base::StartsWith(scope.path(), max_scope)) {
    *error = "The path of the provided scope ('" + scope.path() +
             "') is not under the max scope allowed ('" + max_scope +
             "'). Adjust the scope, move the Service Worker script, or use "
             "the Service-Worker-Allowed HTTP header to allow the scope.";
    return false;
  }
  return true;
}

// static
bool ServiceWorkerContext::IsJavaScriptMimeType(const std::string& mime_type) {
  static const char* const kTypes[] = {
      "application/ecmascript", "application/javascript",
      "application/x-ecmascript", "application/x-javascript",
      "text/ecmascript", "text/javascript", "text/javascript1.0",
      "text/javascript1.1", "text/javascript1.2", "text/javascript1.3",
      "text/javascript1.4", "text/javascript1.5", "text/jscript",
      "text/livescript", "text/x-ecmascript", "text/x-javascript"};
  // An exact match on the whole string, so the caller passes it in lower case; an empty type is
  // refused like any unknown one.
  return std::find(std::begin(kTypes), std::end(kTypes), mime_type) !=
         std::end(kTypes);
}

void ServiceWorkerContext::Register(const url::Origin& origin,
                                    const GURL& script_url, const GURL& scope,
                                    bool module, int process_id,
                                    RegisterCallback callback) {
  int64_t registration_id = 0;
  // A scope names one registration, so registering it again works as an update of the one found.
  // The script URL plays no part in the match.
  for (const auto& [id, registration] : registrations_) {
    if (registration->scope == scope) registration_id = id;
  }
  auto load = std::make_unique<ScriptLoad>(this, registration_id, script_url,
                                           scope, module, process_id,
                                           std::move(callback));
  network::mojom::URLLoaderFactory* factory = factory_ ? factory_.Run(load->script_url) : nullptr;
  ScriptLoad* raw = load.get();
  // The load must be in `loads_` before it starts or fails, because OnScriptLoaded and Finish
  // delete it by looking it up there.
  loads_.push_back(std::move(load));
  if (!factory) {
    // No network to ask: the failure takes the same path as a failed fetch, so the caller's
    // callback still runs. It deletes the load, so `raw` is dead afterwards.
    OnScriptLoaded(raw, net::ERR_FAILED, 0, "", "", "");
    return;
  }
  raw->Start(factory);
}

void ServiceWorkerContext::Update(int64_t registration_id, int process_id,
                                  RegisterCallback callback) {
  auto it = registrations_.find(registration_id);
  Version* newest = nullptr;
  if (it != registrations_.end()) {
    Registration* r = it->second.get();
    // The newest version is the furthest from active: one being installed comes before one
    // waiting, and that before the active one. OnScriptLoaded compares against the same choice.
    newest = r->installing ? r->installing.get()
             : r->waiting  ? r->waiting.get()
                           : r->active.get();
  }
  // Also covers an unknown id, since `newest` then stays null; past this point `it` is a valid
  // entry.
  if (!newest) {
    std::move(callback).Run(
        {ErrorKind::kInvalidState,
         "Failed to update a ServiceWorker: The registration is not active."},
        nullptr, nullptr);
    return;
  }
  // An update is a registration repeated with the stored script URL, scope and type. Register
  // finds the registration again by its scope, and the byte comparison decides whether anything is
  // installed.
  Register(url::Origin::Create(it->second->scope), newest->script_url,
           it->second->scope, newest->module, process_id, std::move(callback));
}

// Checks the fetched script, then installs it. The strings come by value, so they outlast `load`,
// which every path here deletes. Each path also runs the load's callback once, after taking it out
// of the load.
void ServiceWorkerContext::OnScriptLoaded(ScriptLoad* load, int net_error,
                                          int status, std::string mime_type,
                                          std::string allowed,
                                          std::string body) {
  // Built first, as a copy, because Finish deletes the load that these URLs live in.
  const std::string prefix = Prefix(load->scope, load->script_url);
  // Any status from 200 to 299 passes, so 404 is refused with its number in the message. A status
  // of 0 is not treated as an HTTP answer and goes on to the checks below.
  if (net_error == net::OK && status && (status < 200 || status > 299)) {
    Finish(load, {ErrorKind::kType,
                  prefix + "A bad HTTP response code (" +
                      base::NumberToString(status) +
                      ") was received when fetching the script."});
    return;
  }
  if (net_error != net::OK) {
    Finish(load, {ErrorKind::kType,
                  prefix + "An unknown error occurred when fetching the script."});
    return;
  }
  if (!IsJavaScriptMimeType(mime_type)) {
    Finish(load, {ErrorKind::kSecurity,
                  prefix + "The script has an unsupported MIME type ('" +
                      mime_type + "')."});
    return;
  }
  std::string error;
  // Can only be decided now, since the response header may change the limit.
  if (!ScopeIsAllowed(load->scope, load->script_url, allowed, &error)) {
    Finish(load, {ErrorKind::kSecurity, prefix + error});
    return;
  }
  Registration* registration = nullptr;
  auto it = registrations_.find(load->registration_id);
  // Looked up afresh because the registration may have been unregistered during the fetch; the
  // else branch then makes a new one under a new id.
  if (load->registration_id && it != registrations_.end())
    registration = it->second.get();
  if (registration) {
    // Byte for byte the same as the newest version: nothing to install.
    Version* newest = registration->installing ? registration->installing.get()
                      : registration->waiting  ? registration->waiting.get()
                                               : registration->active.get();
    if (newest && newest->script_url == load->script_url &&
        newest->script == body) {
      // The page gets the registration with no version, so there is nothing for it to run.
      Finish(load, {});
      return;
    }
  } else {
    auto created = std::make_unique<Registration>();
    created->id = next_registration_id_++;
    created->scope = load->scope;
    registration = created.get();
    registrations_[created->id] = std::move(created);
  }
  // A version still installing gives way to the newer one.
  if (registration->installing) {
    // The id leaves `running_` before the version is freed, so a later stop or console message for
    // the replaced worker finds no entry and is ignored.
    running_.erase(registration->installing->id);
    registration->installing.reset();
  }
  auto version = std::make_unique<Version>();
  version->id = next_version_id_++;
  version->script_url = load->script_url;
  version->script = std::move(body);
  version->module = load->module;
  // Only reports from the process that asked for the script will be taken for this version.
  version->process_id = load->process_id;
  registration->installing = std::move(version);
  RegisterCallback callback = std::move(load->callback);
  const Version* installing = registration->installing.get();
  // The callback was moved out above because this frees the load. The two pointers passed on
  // belong to `registrations_` and stay valid.
  std::erase_if(loads_, [load](const auto& l) { return l.get() == load; });
  std::move(callback).Run({}, registration, installing);
}

// Ends a load that installs nothing, either with an error or with an unchanged script. What is
// needed is copied out of the load before it is erased.
void ServiceWorkerContext::Finish(ScriptLoad* load, const Error& error) {
  RegisterCallback callback = std::move(load->callback);
  const int64_t registration_id = load->registration_id;
  std::erase_if(loads_, [load](const auto& l) { return l.get() == load; });
  auto it = registrations_.find(registration_id);
  // The registration is handed over only on success, and is null if it was removed during the
  // fetch.
  const Registration* registration =
      error.kind == ErrorKind::kNone && it != registrations_.end()
          ? it->second.get()
          : nullptr;
  std::move(callback).Run(error, registration, nullptr);
}

const ServiceWorkerContext::Registration*
ServiceWorkerContext::FindRegistrationForURL(const GURL& url) const {
  const Registration* best = nullptr;
  const std::string spec = url.spec();
  for (const auto& [id, registration] : registrations_) {
    const std::string& scope = registration->scope.spec();
    // The longest matching scope wins, whatever the order of the map: with / and /app/ registered
    // on one origin, /app/x gets /app/ and /about gets /. The result may have no active version,
    // so callers test for one.
    if (base::StartsWith(spec, scope) &&
        (!best || scope.size() > best->scope.spec().size()))
      best = registration.get();
  }
  return best;
}

const ServiceWorkerContext::Registration* ServiceWorkerContext::GetRegistration(
    int64_t registration_id) const {
  auto it = registrations_.find(registration_id);
  return it == registrations_.end() ? nullptr : it->second.get();
}

std::vector<const ServiceWorkerContext::Registration*>
ServiceWorkerContext::GetRegistrationsForOrigin(const url::Origin& origin) const {
  std::vector<const Registration*> out;
  for (const auto& [id, registration] : registrations_) {
    if (url::Origin::Create(registration->scope) == origin)
      out.push_back(registration.get());
  }
  return out;
}

bool ServiceWorkerContext::Unregister(int64_t registration_id) {
  auto it = registrations_.find(registration_id);
  if (it == registrations_.end()) return false;
  for (Version* v : {it->second->installing.get(), it->second->waiting.get(),
                     it->second->active.get()}) {
    // Done before the erase, which frees the versions and their ids with them.
    if (v) running_.erase(v->id);
  }
  registrations_.erase(it);
  // Saved after the erase, so that the registration is not found again at the next start.
  Save();
  return true;
}

// Searches all three slots of each registration. Nothing is written to `registration` when no
// version matches, so callers start it at null.
ServiceWorkerContext::Version* ServiceWorkerContext::FindVersion(
    int64_t version_id, Registration** registration) {
  for (auto& [id, r] : registrations_) {
    for (Version* v : {r->installing.get(), r->waiting.get(), r->active.get()}) {
      if (v && v->id == version_id) {
        if (registration) *registration = r.get();
        return v;
      }
    }
  }
  return nullptr;
}

// Accepts a null version, so callers can pass on what FindVersion returned and use the
// registration once this is true.
bool ServiceWorkerContext::Mine(const Version* version, int process_id) const {
  return version && version->process_id == process_id;
}

bool ServiceWorkerContext::DidEvaluateScript(int64_t version_id,
                                             int process_id, bool ok) {
  Registration* registration = nullptr;
  Version* version = FindVersion(version_id, &registration);
  // Counts only for a version still being parsed in the installing slot, so a repeated or late
  // report cannot remove a version that has moved on.
  if (!Mine(version, process_id) ||
      version->state != ServiceWorkerVersionState::kParsing ||
      registration->installing.get() != version)
    return false;
  if (!ok) {
    // A script that fails to evaluate is dropped. A first registration disappears with it, while
    // an update leaves the waiting and active versions as they were. Nothing is saved, since the
    // file holds activated versions only.
    running_.erase(version_id);
    registration->installing.reset();
    DropIfEmpty(registration->id);
    return true;
  }
  // A copy, so the observers still have a valid scope if one of them causes the registration to be
  // removed.
  const GURL scope = registration->scope;
  for (ServiceWorkerContextObserver& observer : observers_)
    observer.OnRegistrationCompleted(scope);
  return true;
}

// Moves a version through its life and between slots. Sets `activate` when the renderer should go
// on to activate it.
bool ServiceWorkerContext::SetVersionState(int64_t version_id, int process_id,
                                           ServiceWorkerVersionState state,
                                           bool* activate) {
  *activate = false;
  Registration* registration = nullptr;
  Version* version = FindVersion(version_id, &registration);
  if (!Mine(version, process_id)) return false;
  using S = ServiceWorkerVersionState;
  const S from = version->state;
  // Allowed from any state, as a version can fail or be replaced at any point. DropIfEmpty may
  // free the registration, so it must not be used after that.
  if (state == S::kRedundant) {
    running_.erase(version_id);
    if (registration->installing.get() == version) registration->installing.reset();
    else if (registration->waiting.get() == version) registration->waiting.reset();
    else registration->active.reset();
    DropIfEmpty(registration->id);
    Save();
    return true;
  }
  // Otherwise one step at a time: a repeated state, a step back and a skipped state are refused.
  if (static_cast<int>(state) != static_cast<int>(from) + 1) return false;
  version->state = state;
  if (state == S::kInstalled) {
    // The move empties the installing slot and frees any older waiting version. `version` still
    // points to the same object, now owned by `waiting`. It may activate at once if there is no
    // active version or it asked to skip waiting.
    registration->waiting = std::move(registration->installing);
    *activate = !registration->active || version->skip_waiting;
  } else if (state == S::kActivating) {
    if (registration->waiting.get() != version) return false;
    // The old active version gives way: it is taken out of `running_` while its id can still be
    // read, and the move below frees it.
    if (registration->active) {
      running_.erase(registration->active->id);
      registration->active->state = S::kRedundant;
    }
    registration->active = std::move(registration->waiting);
  } else if (state == S::kActivated) {
    // Save writes only versions in this state, so this is the step at which a new version reaches
    // the disk.
    Save();
  }
  return true;
}

bool ServiceWorkerContext::SkipWaiting(int64_t version_id, int process_id,
                                       bool* activate) {
  *activate = false;
  Registration* registration = nullptr;
  Version* version = FindVersion(version_id, &registration);
  if (!Mine(version, process_id)) return false;
  // The flag is kept even when the version is still installing; SetVersionState reads it at
  // kInstalled.
  version->skip_waiting = true;
  *activate = registration->waiting.get() == version;
  return true;
}

bool ServiceWorkerContext::AdoptActiveVersion(int64_t version_id,
                                              int process_id) {
  Registration* registration = nullptr;
  Version* version = FindVersion(version_id, &registration);
  // Only the active version may change process: one still installing or waiting belongs to the
  // process that installs it.
  if (!version || registration->active.get() != version) return false;
  // Replaces the former owner. If process 5 ran the version and process 7 adopts it, state reports
  // from 5 are refused from now on.
  version->process_id = process_id;
  return true;
}

void ServiceWorkerContext::WorkerStarted(int64_t version_id, int process_id) {
  Registration* registration = nullptr;
  Version* version = FindVersion(version_id, &registration);
  if (!Mine(version, process_id)) return;
  // Holds copies, so the entry and what observers get do not depend on the registration living on.
  ServiceWorkerRunningInfo info{version->script_url, registration->scope,
                                process_id};
  running_[version_id] = info;
  for (ServiceWorkerContextObserver& observer : observers_)
    observer.OnVersionStartedRunning(version_id, info);
}

void ServiceWorkerContext::WorkerStopped(int64_t version_id, int process_id) {
  auto it = running_.find(version_id);
  // Compared with the process in the running entry, not the version's, which may have been adopted
  // by another process or be gone by now. A stop from an earlier process thus cannot end a newer
  // run.
  if (it == running_.end() || it->second.render_process_id != process_id) return;
  running_.erase(it);
  for (ServiceWorkerContextObserver& observer : observers_)
    observer.OnVersionStoppedRunning(version_id);
}

void ServiceWorkerContext::ReportConsoleMessage(int64_t version_id,
                                                int process_id,
                                                const ConsoleMessage& message) {
  auto it = running_.find(version_id);
  if (it == running_.end() || it->second.render_process_id != process_id) return;
  // Taken from the running entry, so no search through the registrations is needed; a message from
  // a worker that is not running here is dropped.
  const GURL scope = it->second.scope;
  for (ServiceWorkerContextObserver& observer : observers_)
    observer.OnReportConsoleMessage(version_id, scope, message);
}

// Names every version and leaves the choice to VersionsGone, which touches only those of this
// process.
void ServiceWorkerContext::ProcessGone(int process_id) {
  std::set<int64_t> all;
  for (const auto& [id, r] : registrations_) {
    for (Version* v : {r->installing.get(), r->waiting.get(), r->active.get()}) {
      if (v) all.insert(v->id);
    }
  }
  VersionsGone(process_id, all);
}

// Clears up after a frame or a whole process. Running workers are stopped, unfinished installs
// dropped, and waiting or active versions kept without an owner.
void ServiceWorkerContext::VersionsGone(int process_id,
                                        const std::set<int64_t>& versions) {
  // Collected first because WorkerStopped erases from `running_`, which would invalidate the
  // loop's iterator. Going through it also tells the observers of each stop.
  std::vector<int64_t> stopped;
  for (const auto& [id, info] : running_) {
    if (info.render_process_id == process_id && versions.count(id))
      stopped.push_back(id);
  }
  for (int64_t id : stopped) WorkerStopped(id, process_id);
  std::vector<int64_t> emptied;
  for (auto& [id, r] : registrations_) {
    // A version whose install was under way there cannot finish.
    auto ran_there = [&](const std::unique_ptr<Version>& v) {
      return v && v->process_id == process_id && versions.count(v->id);
    };
    if (ran_there(r->installing)) {
      r->installing.reset();
      // Only noted here, since DropIfEmpty erases from the map this loop walks.
      emptied.push_back(id);
    }
    // No process matches -1, so reports are refused until AdoptActiveVersion gives an active
    // version a new owner.
    if (ran_there(r->waiting)) r->waiting->process_id = -1;
    if (ran_there(r->active)) r->active->process_id = -1;
  }
  for (int64_t id : emptied) DropIfEmpty(id);
}

// A registration lives only as long as one of its slots is filled. Callers must not use their
// pointer to it after this call.
void ServiceWorkerContext::DropIfEmpty(int64_t registration_id) {
  auto it = registrations_.find(registration_id);
  if (it != registrations_.end() && !it->second->installing &&
      !it->second->waiting && !it->second->active)
    registrations_.erase(it);
}

// On disk: each registration with its active version (what an
// application finds again at its next start), as JSON.
void ServiceWorkerContext::Load() {
  // An empty path means that nothing is kept on disk; Save tests the same.
  if (directory_.empty()) return;
  std::string text;
  {
    base::ScopedAllowBlocking allow;
    if (!base::ReadFileToString(directory_.Append(kFileName), &text)) return;
  }
  std::optional<base::Value::Dict> root = base::JSONReader::ReadDict(text);
  if (!root) return;
  int64_t max_id = 0;
  if (const base::Value::List* list = root->FindList("registrations")) {
    for (const base::Value& item : *list) {
      if (!item.is_dict()) continue;
      const base::Value::Dict& dict = item.GetDict();
      const std::string* id = dict.FindString("id");
      const std::string* scope = dict.FindString("scope");
      const std::string* version_id = dict.FindString("version_id");
      const std::string* script_url = dict.FindString("script_url");
      const std::string* script = dict.FindString("script");
      int64_t rid = 0, vid = 0;
      // An entry with a missing field, a malformed id or an invalid scope is skipped by itself,
      // and the rest still load.
      if (!id || !scope || !version_id || !script_url || !script ||
          !base::StringToInt64(*id, &rid) ||
          !base::StringToInt64(*version_id, &vid) || !GURL(*scope).is_valid())
        continue;
      auto registration = std::make_unique<Registration>();
      registration->id = rid;
      registration->scope = GURL(*scope);
      registration->active = std::make_unique<Version>();
      registration->active->id = vid;
      registration->active->script_url = GURL(*script_url);
      registration->active->script = *script;
      registration->active->module = dict.FindBool("module").value_or(false);
      // Restored as already activated, so a stored worker can serve at once without going through
      // install again.
      registration->active->state = ServiceWorkerVersionState::kActivated;
      max_id = std::max({max_id, rid, vid});
      registrations_[rid] = std::move(registration);
    }
  }
  // Both counters start above every id read, so new ids never clash with stored ones: with
  // registration 3 and version 7 in the file, both continue at 8.
  next_registration_id_ = next_version_id_ = max_id + 1;
}

void ServiceWorkerContext::Save() {
  if (directory_.empty()) return;
  base::Value::List list;
  for (const auto& [id, r] : registrations_) {
    // Registrations still installing, waiting or activating are left out, so an install cut short
    // by an exit leaves no trace in the file.
    if (!r->active || r->active->state != ServiceWorkerVersionState::kActivated)
      continue;
    base::Value::Dict dict;
    // Ids are written as strings because base::Value integers are 32 bits wide and these have 64;
    // Load parses them back with StringToInt64.
    dict.Set("id", base::NumberToString(id));
    dict.Set("scope", r->scope.spec());
    dict.Set("version_id", base::NumberToString(r->active->id));
    dict.Set("script_url", r->active->script_url.spec());
    dict.Set("script", r->active->script);
    dict.Set("module", r->active->module);
    list.Append(std::move(dict));
  }
  base::Value::Dict root;
  root.Set("registrations", std::move(list));
  std::string text;
  base::JSONWriter::Write(root, &text);
  base::ScopedAllowBlocking allow;
  base::CreateDirectory(directory_);
  // The whole file is replaced in one step, so a crash during the write leaves the former contents
  // and not half of the new.
  base::ImportantFileWriter::WriteFileAtomically(directory_.Append(kFileName),
                                                 text);
}

}  // namespace content
