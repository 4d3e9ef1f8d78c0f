#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_HOST_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_HOST_H_

#include <cstdint>
#include <set>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/service_worker/service_worker.mojom.h"
#include "content/public/browser/service_worker_context.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {

class BrowserContext;
class RenderFrameHost;

// One frame's end of its page's service workers (UI thread). What the
// renderer asks is checked against the document the browser committed:
// registrations of another origin, or reports on versions the renderer
// does not run, are bad messages.
class ServiceWorkerContainerHost : public blink::mojom::ServiceWorkerContainerHost {
 public:
  explicit ServiceWorkerContainerHost(RenderFrameHost* frame);
  ServiceWorkerContainerHost(const ServiceWorkerContainerHost&) = delete;
  ServiceWorkerContainerHost& operator=(const ServiceWorkerContainerHost&) = delete;
  // The versions this frame ran stop with it.
  ~ServiceWorkerContainerHost() override;

  void Bind(mojo::PendingAssociatedReceiver<blink::mojom::ServiceWorkerContainerHost>
                receiver);

  // blink::mojom::ServiceWorkerContainerHost:
  void Register(const std::string& script_url, const std::string& scope,
                bool module, RegisterCallback callback) override;
  void Update(int64_t registration_id, UpdateCallback callback) override;
  void GetRegistration(const std::string& client_url,
                       GetRegistrationCallback callback) override;
  void GetRegistrations(GetRegistrationsCallback callback) override;
  void Unregister(int64_t registration_id, UnregisterCallback callback) override;
  void GetController(const std::string& document_url,
                     GetControllerCallback callback) override;
  void DidEvaluateScript(int64_t version_id, bool ok, const std::string& error,
                         DidEvaluateScriptCallback callback) override;
  void SetVersionState(int64_t version_id, int32_t state,
                       SetVersionStateCallback callback) override;
  void SkipWaiting(int64_t version_id, SkipWaitingCallback callback) override;
  void WorkerStarted(int64_t version_id) override;
  void WorkerStopped(int64_t version_id) override;
  void ReportConsoleMessage(int64_t version_id, int32_t source, int32_t level,
                            const std::string& message, int32_t line_number,
                            const std::string& source_url) override;

  // Whether a navigation to `url` in `browser_context` gets its document
  // from an active service worker (GET requests of pages that may have
  // them).
  static bool ControlsNavigation(BrowserContext* browser_context, const GURL& url,
                                 const std::string& method, bool has_body);
  // The script of the active version that gives the document at `url`, to
  // run in this frame's renderer; null when there is none any more.
  blink::mojom::ServiceWorkerScriptPtr ForNavigation(const GURL& url);

  static blink::mojom::ServiceWorkerRegistrationInfoPtr ToInfo(
      const ServiceWorkerContext::Registration* registration);

 private:
  ServiceWorkerContext* context();
  int process_id() const;
  // The committed document's origin may have service workers; false (with
  // the page's error) when not.
  bool OriginAllowed(std::string* error);
  // `registration_id` is of the document's origin; a bad message when not.
  const ServiceWorkerContext::Registration* OwnRegistration(int64_t registration_id);
  void Reply(RegisterCallback callback, const ServiceWorkerContext::Error& error,
             const ServiceWorkerContext::Registration* registration,
             const ServiceWorkerContext::Version* version);

  RenderFrameHost* const frame_;
  const int process_id_;
  base::WeakPtr<ServiceWorkerContext> context_for_teardown_;
  // Versions this frame installs or runs.
  std::set<int64_t> versions_;
  bool reported_bad_ = false;
  mojo::AssociatedReceiver<blink::mojom::ServiceWorkerContainerHost> receiver_{this};
  base::WeakPtrFactory<ServiceWorkerContainerHost> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_HOST_H_
