/*
 * Lets Blink's service worker container reach the browser without handling mojo itself: Blink
 * calls the overridden methods with its own types, and they forward over one associated remote.
 * Results come back through the callback given with the call, except for GetController, which has
 * its answer by the time it returns.
 */
#ifndef CONTENT_RENDERER_SERVICE_WORKER_CONTAINER_CLIENT_IMPL_H_
#define CONTENT_RENDERER_SERVICE_WORKER_CONTAINER_CLIENT_IMPL_H_

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/mojom/service_worker/service_worker.mojom.h"
#include "blink/renderer/core/service_worker/service_worker_container.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

// A frame's service worker calls to the browser, connected on first use.
class ServiceWorkerContainerClientImpl : public blink::ServiceWorkerContainerClient {
 public:
  explicit ServiceWorkerContainerClientImpl(
      blink::AssociatedInterfaceProvider* interfaces);
  ~ServiceWorkerContainerClientImpl() override;

  // blink::ServiceWorkerContainerClient:
  void Register(const GURL& script_url, const GURL& scope, bool module,
                RegisterCallback callback) override;
  void Update(int64_t registration_id, RegisterCallback callback) override;
  void GetRegistration(const GURL& client_url,
                       RegistrationCallback callback) override;
  void GetRegistrations(
      base::OnceCallback<void(std::vector<RegistrationInfo>)> callback) override;
  void Unregister(int64_t registration_id,
                  base::OnceCallback<void(bool)> callback) override;
  // Returns false and leaves both outputs as they were when the call fails or when the
  // registration or the script is absent.
  bool GetController(const GURL& document_url, RegistrationInfo* registration,
                     Script* script) override;
  void DidEvaluateScript(int64_t version_id, bool ok, const std::string& error,
                         RegistrationCallback callback) override;
  void SetVersionState(int64_t version_id, int state,
                       base::OnceCallback<void(bool)> callback) override;
  void SkipWaiting(int64_t version_id,
                   base::OnceCallback<void(bool)> callback) override;
  // This and the two reports after it give the caller no sign of delivery.
  void WorkerStarted(int64_t version_id) override;
  void WorkerStopped(int64_t version_id) override;
  void ReportConsoleMessage(int64_t version_id, int source, int level,
                            const std::string& message, int line,
                            const std::string& source_url) override;

 private:
  // Binds remote_ if needed; other methods should use this and not remote_ directly.
  blink::mojom::ServiceWorkerContainerHost* remote();

  // Not owned; it must still be alive when the first call connects remote_.
  blink::AssociatedInterfaceProvider* interfaces_;
  mojo::AssociatedRemote<blink::mojom::ServiceWorkerContainerHost> remote_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_SERVICE_WORKER_CONTAINER_CLIENT_IMPL_H_
