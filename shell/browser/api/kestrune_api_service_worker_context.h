#ifndef SHELL_BROWSER_API_KESTRUNE_API_SERVICE_WORKER_CONTEXT_H_
#define SHELL_BROWSER_API_KESTRUNE_API_SERVICE_WORKER_CONTEXT_H_

#include <cstdint>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/service_worker_context.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune {

class KestruneBrowserContext;

namespace api {

// session.serviceWorkers: the running service workers of the session's
// partition, their console messages and completed registrations.
class ServiceWorkerContext
    : public gin::Wrappable<ServiceWorkerContext>,
      public gin_helper::EventEmitterMixin<ServiceWorkerContext>,
      public content::ServiceWorkerContextObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The wrapper of a new object for `browser_context`; empty when none
  // could be made.
  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     KestruneBrowserContext* browser_context);

  ServiceWorkerContext(const ServiceWorkerContext&) = delete;
  ServiceWorkerContext& operator=(const ServiceWorkerContext&) = delete;

  // The name of a console message's source (the engine's number).
  static const char* MessageSourceName(int source);

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // content::ServiceWorkerContextObserver:
  void OnReportConsoleMessage(int64_t version_id, const GURL& scope,
                              const content::ConsoleMessage& message) override;
  void OnRegistrationCompleted(const GURL& scope) override;
  void OnDestruct(content::ServiceWorkerContext* context) override;

 private:
  ServiceWorkerContext(v8::Isolate* isolate,
                       KestruneBrowserContext* browser_context);
  ~ServiceWorkerContext() override;

  v8::Local<v8::Value> GetAllRunning(v8::Isolate* isolate);
  v8::Local<v8::Value> GetFromVersionID(gin::Arguments* args, int64_t version_id);
  // Emits `name` with `details` inside a scope of the wrapper's context.
  void EmitDetails(const char* name, v8::Local<v8::Object> (*make)(
                                         v8::Isolate*, const void*),
                   const void* data);

  // Null once the partition's context went (the wrapper stays usable and
  // reports nothing running).
  content::ServiceWorkerContext* service_worker_context_;
  v8::Isolate* const isolate_;
  base::WeakPtrFactory<ServiceWorkerContext> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_SERVICE_WORKER_CONTEXT_H_
