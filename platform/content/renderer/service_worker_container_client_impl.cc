/*
 * Translates between Blink's service worker types and the mojom ones: URLs leave as spec strings
 * and come back as parsed GURLs, and nullable mojo structs become optional values. Requests go
 * through remote(), which connects on first need, and replies that carry structs pass through the
 * adapters in the unnamed namespace before they reach the caller's callback. GetController is the
 * exception that waits for its answer and fills out parameters; the other calls take a callback or
 * send a one-way message.
 */
#include "content/renderer/service_worker_container_client_impl.h"

#include <utility>

#include "base/functional/bind.h"

namespace content {

namespace {

using Client = blink::ServiceWorkerContainerClient;

// A null struct means there is no such version. It becomes nullopt, so code past this point never
// has to handle a null mojo pointer.
std::optional<Client::VersionInfo> FromMojom(
    const blink::mojom::ServiceWorkerVersionInfoPtr& info) {
  if (!info) return std::nullopt;
  return Client::VersionInfo{info->version_id, GURL(info->script_url), info->state};
}

std::optional<Client::RegistrationInfo> FromMojom(
    const blink::mojom::ServiceWorkerRegistrationInfoPtr& info) {
  if (!info) return std::nullopt;
  Client::RegistrationInfo out;
  out.id = info->registration_id;
  out.scope = GURL(info->scope);
  // The three slots convert independently: a registration with only an active worker comes out
  // with installing and waiting as nullopt.
  out.installing = FromMojom(info->installing);
  out.waiting = FromMojom(info->waiting);
  out.active = FromMojom(info->active);
  return out;
}

std::optional<Client::Script> FromMojom(const blink::mojom::ServiceWorkerScriptPtr& script) {
  if (!script) return std::nullopt;
  Client::Script out;
  out.version_id = script->version_id;
  out.registration_id = script->registration_id;
  out.scope = GURL(script->scope);
  out.script_url = GURL(script->script_url);
  out.source = script->source;
  out.module = script->module;
  return out;
}

// Wraps Blink's callback in one with the mojom reply's signature. The callback is moved in as the
// lambda's bound first argument, so the reply owns it until it runs, at most once.
blink::mojom::ServiceWorkerContainerHost::RegisterCallback ToRegisterReply(
    Client::RegisterCallback callback) {
  return base::BindOnce(
      [](Client::RegisterCallback callback, blink::mojom::ServiceWorkerErrorPtr error,
         blink::mojom::ServiceWorkerRegistrationInfoPtr registration,
         blink::mojom::ServiceWorkerScriptPtr script) {
        // Blink's callback gets an Error in either case; when the browser sends a null one, this
        // default-constructed value is passed on.
        Client::Error e;
        if (error) e = {error->kind, error->message};
        std::move(callback).Run(e, FromMojom(registration), FromMojom(script));
      },
      std::move(callback));
}

blink::mojom::ServiceWorkerContainerHost::GetRegistrationCallback ToRegistrationReply(
    Client::RegistrationCallback callback) {
  return base::BindOnce(
      [](Client::RegistrationCallback callback,
         blink::mojom::ServiceWorkerRegistrationInfoPtr registration) {
        std::move(callback).Run(FromMojom(registration));
      },
      std::move(callback));
}

}  // namespace

// Only stores the provider. Nothing is connected until the first call needs the browser.
ServiceWorkerContainerClientImpl::ServiceWorkerContainerClientImpl(
    blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

ServiceWorkerContainerClientImpl::~ServiceWorkerContainerClientImpl() = default;

// Binds remote_ on the first call and returns the same proxy later. The methods below must come
// through here, because an unbound remote_ has no proxy to call.
blink::mojom::ServiceWorkerContainerHost* ServiceWorkerContainerClientImpl::remote() {
  if (!remote_.is_bound()) interfaces_->GetInterface(&remote_);
  return remote_.get();
}

void ServiceWorkerContainerClientImpl::Register(const GURL& script_url,
                                                const GURL& scope, bool module,
                                                RegisterCallback callback) {
  remote()->Register(script_url.spec(), scope.spec(), module,
                     ToRegisterReply(std::move(callback)));
}

// The reply has the same three parts as that of Register, so both use one adapter.
void ServiceWorkerContainerClientImpl::Update(int64_t registration_id,
                                              RegisterCallback callback) {
  remote()->Update(registration_id, ToRegisterReply(std::move(callback)));
}

void ServiceWorkerContainerClientImpl::GetRegistration(const GURL& client_url,
                                                       RegistrationCallback callback) {
  remote()->GetRegistration(client_url.spec(), ToRegistrationReply(std::move(callback)));
}

void ServiceWorkerContainerClientImpl::GetRegistrations(
    base::OnceCallback<void(std::vector<RegistrationInfo>)> callback) {
  remote()->GetRegistrations(base::BindOnce(
      [](base::OnceCallback<void(std::vector<RegistrationInfo>)> callback,
         std::vector<blink::mojom::ServiceWorkerRegistrationInfoPtr> list) {
        std::vector<RegistrationInfo> out;
        for (const auto& info : list) {
          // Null entries are left out, so the result can be shorter than the browser's list: three
          // entries with one null give two.
          if (auto r = FromMojom(info)) out.push_back(std::move(*r));
        }
        std::move(callback).Run(std::move(out));
      },
      std::move(callback)));
}

// The reply is a plain bool on both sides, so the callback needs no adapter; SetVersionState and
// SkipWaiting rely on the same.
void ServiceWorkerContainerClientImpl::Unregister(int64_t registration_id,
                                                  base::OnceCallback<void(bool)> callback) {
  remote()->Unregister(registration_id, std::move(callback));
}

// Makes a synchronous mojo call, so the calling thread blocks until the browser answers. The
// results land in locals first and are moved to the caller only when all checks have passed.
bool ServiceWorkerContainerClientImpl::GetController(const GURL& document_url,
                                                     RegistrationInfo* registration,
                                                     Script* script) {
  blink::mojom::ServiceWorkerRegistrationInfoPtr info;
  blink::mojom::ServiceWorkerScriptPtr given;
  if (!remote()->GetController(document_url.spec(), &info, &given)) return false;
  auto r = FromMojom(info);
  auto s = FromMojom(given);
  // A controller needs both its registration and its script. If the browser sends one without the
  // other, the answer is false and the caller's outputs stay untouched.
  if (!r || !s) return false;
  *registration = std::move(*r);
  *script = std::move(*s);
  return true;
}

// The registration in the reply may be null, which the callback receives as nullopt.
void ServiceWorkerContainerClientImpl::DidEvaluateScript(int64_t version_id, bool ok,
                                                         const std::string& error,
                                                         RegistrationCallback callback) {
  remote()->DidEvaluateScript(version_id, ok, error,
                              ToRegistrationReply(std::move(callback)));
}

void ServiceWorkerContainerClientImpl::SetVersionState(
    int64_t version_id, int state, base::OnceCallback<void(bool)> callback) {
  remote()->SetVersionState(version_id, state, std::move(callback));
}

void ServiceWorkerContainerClientImpl::SkipWaiting(int64_t version_id,
                                                   base::OnceCallback<void(bool)> callback) {
  remote()->SkipWaiting(version_id, std::move(callback));
}

// Has no reply, but travels on the same pipe as the calls above and so arrives in order with them.
void ServiceWorkerContainerClientImpl::WorkerStarted(int64_t version_id) {
  remote()->WorkerStarted(version_id);
}

void ServiceWorkerContainerClientImpl::WorkerStopped(int64_t version_id) {
  remote()->WorkerStopped(version_id);
}

void ServiceWorkerContainerClientImpl::ReportConsoleMessage(
    int64_t version_id, int source, int level, const std::string& message, int line,
    const std::string& source_url) {
  remote()->ReportConsoleMessage(version_id, source, level, message, line, source_url);
}

}  // namespace content
