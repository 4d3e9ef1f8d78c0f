/*
 * Takes a frame's service worker calls from the renderer, checks them against the frame's
 * committed origin or against `versions_`, and passes them to the partition's
 * ServiceWorkerContext, which holds the registrations. A version id enters `versions_` when Reply,
 * ForNavigation or GetController hands that version's script to this frame, and later reports such
 * as DidEvaluateScript or SetVersionState are accepted only for ids found there. The context then
 * compares the process id sent along with the one the version belongs to. On destruction the
 * frame's versions are given up through a weak pointer to the context.
 */
#include "content/browser/service_worker/service_worker_container_host.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/storage_partition.h"
#include "mojo/public/cpp/bindings/message.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

namespace {

using S = ServiceWorkerVersionState;

// Null for an empty slot, which is how ToInfo tells the page that a registration has, say, no
// waiting version. The source is left out here; ScriptOf carries it.
blink::mojom::ServiceWorkerVersionInfoPtr VersionInfo(
    const ServiceWorkerContext::Version* version) {
  if (!version) return nullptr;
  auto info = std::make_unique<blink::mojom::ServiceWorkerVersionInfo>();
  info->version_id = version->id;
  info->script_url = version->script_url.spec();
  info->state = static_cast<int32_t>(version->state);
  return info;
}

// Null without a version, as when an update finds the script unchanged: the page then gets the
// registration's info and nothing to run.
blink::mojom::ServiceWorkerScriptPtr ScriptOf(
    const ServiceWorkerContext::Registration* registration,
    const ServiceWorkerContext::Version* version) {
  if (!registration || !version) return nullptr;
  auto script = std::make_unique<blink::mojom::ServiceWorkerScript>();
  script->version_id = version->id;
  script->registration_id = registration->id;
  script->scope = registration->scope.spec();
  script->script_url = version->script_url.spec();
  script->source = version->script;
  script->module = version->module;
  return script;
}

blink::mojom::ServiceWorkerErrorPtr ErrorOf(
    const ServiceWorkerContext::Error& error) {
  auto out = std::make_unique<blink::mojom::ServiceWorkerError>();
  out->kind = static_cast<int32_t>(error.kind);
  out->message = error.message;
  return out;
}

}  // namespace

ServiceWorkerContainerHost::ServiceWorkerContainerHost(RenderFrameHost* frame)
    : frame_(frame), process_id_(frame->GetProcess()->GetID()) {
  // Taken now so that the destructor need not reach the context through `frame_`; the weak pointer
  // turns null if the context goes first.
  if (ServiceWorkerContext* c = context())
    context_for_teardown_ = c->GetWeakPtr();
}

ServiceWorkerContainerHost::~ServiceWorkerContainerHost() {
  // Names only this frame's versions, because other frames in the same process may still be
  // running theirs.
  if (context_for_teardown_)
    context_for_teardown_->VersionsGone(process_id_, versions_);
}

void ServiceWorkerContainerHost::Bind(
    mojo::PendingAssociatedReceiver<blink::mojom::ServiceWorkerContainerHost>
        receiver) {
  // A receiver must be unbound before it is bound again, so a second Bind drops the earlier pipe
  // and takes the new one.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

// static
blink::mojom::ServiceWorkerRegistrationInfoPtr ServiceWorkerContainerHost::ToInfo(
    const ServiceWorkerContext::Registration* registration) {
  if (!registration) return nullptr;
  auto info = std::make_unique<blink::mojom::ServiceWorkerRegistrationInfo>();
  info->registration_id = registration->id;
  info->scope = registration->scope.spec();
  info->installing = VersionInfo(registration->installing.get());
  info->waiting = VersionInfo(registration->waiting.get());
  info->active = VersionInfo(registration->active.get());
  return info;
}

// Looked up on each call rather than kept. It is null when the process has no browser context or
// that has no partition, so callers must allow for null.
ServiceWorkerContext* ServiceWorkerContainerHost::context() {
  BrowserContext* browser_context = frame_->GetProcess()->GetBrowserContext();
  StoragePartition* partition =
      browser_context ? browser_context->GetDefaultStoragePartition() : nullptr;
  return partition ? partition->GetServiceWorkerContext() : nullptr;
}

bool ServiceWorkerContainerHost::OriginAllowed(std::string* error) {
  return ServiceWorkerContext::OriginCanRegister(
      frame_->GetLastCommittedOrigin(), frame_->GetLastCommittedURL(), error);
}

// Null has two meanings: no such registration, or one of another origin. Only the second sets
// `reported_bad_`, so callers test that flag after the call to know whether a reply is still due.
const ServiceWorkerContext::Registration* ServiceWorkerContainerHost::OwnRegistration(
    int64_t registration_id) {
  ServiceWorkerContext* c = context();
  const ServiceWorkerContext::Registration* registration =
      c ? c->GetRegistration(registration_id) : nullptr;
  if (registration &&
      url::Origin::Create(registration->scope) != frame_->GetLastCommittedOrigin()) {
    // A page naming another origin's registration is compromised.
    mojo::ReportBadMessage("service worker registration of another origin");
    reported_bad_ = true;
    return nullptr;
  }
  return registration;
}

// Completes both Register and Update. The id goes into `versions_` before the renderer hears of
// the version, so the first report on it is already accepted.
void ServiceWorkerContainerHost::Reply(
    RegisterCallback callback, const ServiceWorkerContext::Error& error,
    const ServiceWorkerContext::Registration* registration,
    const ServiceWorkerContext::Version* version) {
  if (version) versions_.insert(version->id);
  std::move(callback).Run(ErrorOf(error), ToInfo(registration),
                          ScriptOf(registration, version));
}

// static
bool ServiceWorkerContainerHost::ControlsNavigation(BrowserContext* browser_context,
                                                    const GURL& url,
                                                    const std::string& method,
                                                    bool has_body) {
  // Only a GET without a body qualifies, so a form POST to a URL in scope is answered false
  // whatever is registered.
  if (!browser_context || !url.SchemeIsHTTPOrHTTPS() || method != "GET" || has_body)
    return false;
  std::string error;
  // The origin comes from the target URL itself, as there is no frame here whose committed
  // document could be asked.
  if (!ServiceWorkerContext::OriginCanRegister(url::Origin::Create(url), url, &error))
    return false;
  const ServiceWorkerContext::Registration* registration =
      browser_context->GetDefaultStoragePartition()
          ->GetServiceWorkerContext()
          ->FindRegistrationForURL(url);
  // The longest scope is chosen before `active` is looked at. With an active worker at / and one
  // at /app/ still installing, /app/x yields false rather than falling back to the worker at /.
  return registration && registration->active;
}

blink::mojom::ServiceWorkerScriptPtr ServiceWorkerContainerHost::ForNavigation(
    const GURL& url) {
  ServiceWorkerContext* c = context();
  const ServiceWorkerContext::Registration* registration =
      c ? c->FindRegistrationForURL(url) : nullptr;
  if (!registration || !registration->active) return nullptr;
  const ServiceWorkerContext::Version* active = registration->active.get();
  // Makes this process the version's owner; without it the context would refuse the reports that
  // the worker sends from here. The insert below does the same for this host's own check.
  c->AdoptActiveVersion(active->id, process_id_);
  versions_.insert(active->id);
  return ScriptOf(registration, active);
}

void ServiceWorkerContainerHost::Register(const std::string& script_url,
                                          const std::string& scope, bool module,
                                          RegisterCallback callback) {
  const GURL script(script_url);
  const GURL scope_url(scope);
  const url::Origin& origin = frame_->GetLastCommittedOrigin();
  std::string error;
  // An origin that may not use workers is an ordinary failure that the page can see, so it gets an
  // error reply, while the mismatches tested next are bad messages and get none.
  if (!OriginAllowed(&error)) {
    std::move(callback).Run(
        ErrorOf({ServiceWorkerContext::ErrorKind::kSecurity,
                 "Failed to register a ServiceWorker: " + error}),
        nullptr, nullptr);
    return;
  }
  // The page checks these before it asks; a renderer that sends them
  // anyway is not one of ours.
  if (!script.is_valid() || !scope_url.is_valid() ||
      url::Origin::Create(script) != origin ||
      url::Origin::Create(scope_url) != origin || scope_url.has_ref()) {
    // Also reached for a URL that does not parse and for a scope with a fragment, such as
    // /app/#top.
    mojo::ReportBadMessage("service worker registration for another origin");
    return;
  }
  ServiceWorkerContext* c = context();
  if (!c) {
    std::move(callback).Run(
        ErrorOf({ServiceWorkerContext::ErrorKind::kInvalidState,
                 "Failed to register a ServiceWorker: The document is in an "
                 "invalid state."}),
        nullptr, nullptr);
    return;
  }
  // The fetch ends later, when the frame may be gone; the weak pointer then drops the reply
  // instead of calling a destroyed host.
  c->Register(origin, script, scope_url, module, process_id_,
              base::BindOnce(&ServiceWorkerContainerHost::Reply,
                             weak_factory_.GetWeakPtr(), std::move(callback)));
}

void ServiceWorkerContainerHost::Update(int64_t registration_id,
                                        UpdateCallback callback) {
  const ServiceWorkerContext::Registration* registration =
      OwnRegistration(registration_id);
  ServiceWorkerContext* c = context();
  // Tells the two kinds of null apart: after a bad message nothing is replied, while an id that is
  // merely unknown, perhaps unregistered a moment ago, gets the error below.
  if (reported_bad_) return;
  if (!registration || !c) {
    std::move(callback).Run(
          ErrorOf({ServiceWorkerContext::ErrorKind::kInvalidState,
                   "Failed to update a ServiceWorker: The registration is not "
                   "active."}),
          nullptr, nullptr);
    return;
  }
  c->Update(registration_id, process_id_,
            base::BindOnce(&ServiceWorkerContainerHost::Reply,
                           weak_factory_.GetWeakPtr(), std::move(callback)));
}

void ServiceWorkerContainerHost::GetRegistration(
    const std::string& client_url, GetRegistrationCallback callback) {
  const GURL url(client_url);
  if (!url.is_valid() ||
      url::Origin::Create(url) != frame_->GetLastCommittedOrigin()) {
    mojo::ReportBadMessage("service worker lookup for another origin");
    return;
  }
  ServiceWorkerContext* c = context();
  // The URL need not be a scope itself: the longest scope it falls under is returned, and ToInfo
  // turns no match into a null reply.
  std::move(callback).Run(ToInfo(c ? c->FindRegistrationForURL(url) : nullptr));
}

void ServiceWorkerContainerHost::GetRegistrations(
    GetRegistrationsCallback callback) {
  std::vector<blink::mojom::ServiceWorkerRegistrationInfoPtr> out;
  // Without a context the page gets an empty list, not an error.
  if (ServiceWorkerContext* c = context()) {
    for (const auto* registration :
         c->GetRegistrationsForOrigin(frame_->GetLastCommittedOrigin()))
      out.push_back(ToInfo(registration));
  }
  std::move(callback).Run(std::move(out));
}

void ServiceWorkerContainerHost::Unregister(int64_t registration_id,
                                            UnregisterCallback callback) {
  const ServiceWorkerContext::Registration* registration =
      OwnRegistration(registration_id);
  if (reported_bad_) return;
  // A registration can only have come from a context, so context() is not null when the right side
  // runs. An unknown id replies false.
  std::move(callback).Run(registration && context()->Unregister(registration_id));
}

void ServiceWorkerContainerHost::GetController(const std::string& document_url,
                                               GetControllerCallback callback) {
  const GURL url(document_url);
  ServiceWorkerContext* c = context();
  // A URL that is invalid or of another origin counts as uncontrolled and gets a null reply, not a
  // bad message.
  const ServiceWorkerContext::Registration* registration =
      c && url.is_valid() &&
              url::Origin::Create(url) == frame_->GetLastCommittedOrigin()
          ? c->FindRegistrationForURL(url)
          : nullptr;
  std::string error;
  if (!registration || !registration->active || !OriginAllowed(&error)) {
    std::move(callback).Run(nullptr, nullptr);
    return;
  }
  const ServiceWorkerContext::Version* active = registration->active.get();
  // As in ForNavigation, ownership moves to this process before the script is handed out, so the
  // new worker's reports will match.
  c->AdoptActiveVersion(active->id, process_id_);
  versions_.insert(active->id);
  std::move(callback).Run(ToInfo(registration), ScriptOf(registration, active));
}

void ServiceWorkerContainerHost::DidEvaluateScript(
    int64_t version_id, bool ok, const std::string& error,
    DidEvaluateScriptCallback callback) {
  ServiceWorkerContext* c = context();
  // Ids are not taken out of `versions_` while the host lives, so a late report on a version since
  // replaced is no bad message; the context finds no such version and ignores it.
  if (!versions_.count(version_id) || !c) {
    mojo::ReportBadMessage("service worker report on a version not given");
    return;
  }
  ServiceWorkerContext::Registration* registration = nullptr;
  // Looked up before the call below, since a failed evaluation can make the context destroy the
  // registration. For the same reason the reply reads the pointer only when `ok`. A version that
  // is gone leaves it null, and the reply is null too.
  c->FindVersion(version_id, &registration);
  c->DidEvaluateScript(version_id, process_id_, ok);
  std::move(callback).Run(ok ? ToInfo(registration) : nullptr);
}

void ServiceWorkerContainerHost::SetVersionState(int64_t version_id,
                                                 int32_t state,
                                                 SetVersionStateCallback callback) {
  ServiceWorkerContext* c = context();
  // The range is checked on the integer, before the cast to the enum; kRedundant is the highest
  // value let through.
  if (!versions_.count(version_id) || !c || state < 0 ||
      state > static_cast<int32_t>(S::kRedundant)) {
    mojo::ReportBadMessage("service worker report on a version not given");
    return;
  }
  bool activate = false;
  // The result is not used: a refused change leaves `activate` false, and that is what the
  // renderer is told.
  c->SetVersionState(version_id, process_id_, static_cast<S>(state), &activate);
  std::move(callback).Run(activate);
}

void ServiceWorkerContainerHost::SkipWaiting(int64_t version_id,
                                             SkipWaitingCallback callback) {
  ServiceWorkerContext* c = context();
  if (!versions_.count(version_id) || !c) {
    mojo::ReportBadMessage("service worker report on a version not given");
    return;
  }
  bool activate = false;
  // `activate` comes back true only for a version already waiting. One still installing gets false
  // here, and its answer from SetVersionState when it reaches kInstalled.
  c->SkipWaiting(version_id, process_id_, &activate);
  std::move(callback).Run(activate);
}

void ServiceWorkerContainerHost::WorkerStarted(int64_t version_id) {
  if (!versions_.count(version_id)) {
    mojo::ReportBadMessage("service worker report on a version not given");
    return;
  }
  if (ServiceWorkerContext* c = context()) c->WorkerStarted(version_id, process_id_);
}

void ServiceWorkerContainerHost::WorkerStopped(int64_t version_id) {
  // Needs no entry in `versions_`: the context ignores a stop unless it has the version recorded
  // as running in this process.
  if (ServiceWorkerContext* c = context()) c->WorkerStopped(version_id, process_id_);
}

void ServiceWorkerContainerHost::ReportConsoleMessage(
    int64_t version_id, int32_t source, int32_t level, const std::string& message,
    int32_t line_number, const std::string& source_url) {
  // Dropped without a bad message, unlike the reports above; a console line changes no state.
  if (!versions_.count(version_id)) return;
  ConsoleMessage m;
  m.source = source;
  m.message_level = level;
  // A page cannot make the browser hold what it likes.
  m.message = message.substr(0, 64 * 1024);
  m.line_number = line_number;
  m.source_url = GURL(source_url);
  if (ServiceWorkerContext* c = context())
    c->ReportConsoleMessage(version_id, process_id_, m);
}

}  // namespace content
