/*
 * Lets script list a partition's running service workers and hear of their console messages and
 * finished registrations. The object observes the content layer's context from construction until
 * its own destruction or that context's, whichever comes first. Queries read the context's map of
 * running workers on each call and copy entries into plain script objects. Observer calls pass a
 * pointer to their data and a builder function to EmitDetails, which enters the wrapper's script
 * context before the builder runs.
 */
#include "shell/browser/api/kestrune_api_service_worker_context.h"

#include <string>

#include "base/strings/string_number_conversions.h"
#include "content/public/browser/storage_partition.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune::api {

namespace {

// Needs an entered script context, since it asks the isolate for the current one. Check() ends the
// process if a property can't be set, which isn't expected on a fresh plain object.
v8::Local<v8::Object> RunningWorker(v8::Isolate* isolate,
                                    const content::ServiceWorkerRunningInfo& info) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  object->Set(context, gin::StringToV8(isolate, "scriptUrl"),
              gin::StringToV8(isolate, info.script_url.spec()))
      .Check();
  object->Set(context, gin::StringToV8(isolate, "scope"),
              gin::StringToV8(isolate, info.scope.spec()))
      .Check();
  object->Set(context, gin::StringToV8(isolate, "renderProcessId"),
              v8::Integer::New(isolate, info.render_process_id))
      .Check();
  return object;
}

// Packs two values behind the single data pointer of EmitDetails. The message is borrowed from the
// observer call, so this must be used up before that call returns.
struct ConsoleDetails {
  int64_t version_id;
  const content::ConsoleMessage* message;
};

// `data` must point to a ConsoleDetails. The version id becomes a script number, which is exact up
// to 2^53.
v8::Local<v8::Object> MakeConsoleDetails(v8::Isolate* isolate, const void* data) {
  const auto* d = static_cast<const ConsoleDetails*>(data);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> details = v8::Object::New(isolate);
  auto set = [&](const char* key, v8::Local<v8::Value> value) {
    details->Set(context, gin::StringToV8(isolate, key), value).Check();
  };
  set("versionId", v8::Number::New(isolate, static_cast<double>(d->version_id)));
  set("source", gin::StringToV8(
                    isolate, ServiceWorkerContext::MessageSourceName(d->message->source)));
  set("level", v8::Integer::New(isolate, d->message->message_level));
  set("message", gin::StringToV8(isolate, d->message->message));
  set("lineNumber", v8::Integer::New(isolate, d->message->line_number));
  set("sourceUrl", gin::StringToV8(isolate, d->message->source_url.spec()));
  return details;
}

// `data` must point to a GURL here; the pairing of builder and data is made in the observer
// methods, and the compiler can't check it.
v8::Local<v8::Object> MakeScopeDetails(v8::Isolate* isolate, const void* data) {
  v8::Local<v8::Object> details = v8::Object::New(isolate);
  details
      ->Set(isolate->GetCurrentContext(), gin::StringToV8(isolate, "scope"),
            gin::StringToV8(isolate, static_cast<const GURL*>(data)->spec()))
      .Check();
  return details;
}

}  // namespace

gin::WrapperInfo ServiceWorkerContext::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> ServiceWorkerContext::Create(
    v8::Isolate* isolate, KestruneBrowserContext* browser_context) {
  // No C++ owner is kept: the object belongs to the wrapper that GetWrapper() makes.
  auto* object = new ServiceWorkerContext(isolate, browser_context);
  v8::Local<v8::Object> wrapper;
  if (!object->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  return wrapper;
}

ServiceWorkerContext::ServiceWorkerContext(
    v8::Isolate* isolate, KestruneBrowserContext* browser_context)
    : service_worker_context_(
          browser_context->GetDefaultStoragePartition()->GetServiceWorkerContext()),
      isolate_(isolate) {
  service_worker_context_->AddObserver(this);
}

ServiceWorkerContext::~ServiceWorkerContext() {
  // The pointer is null if OnDestruct() ran earlier, and then there is nothing left to unregister
  // from.
  if (service_worker_context_) service_worker_context_->RemoveObserver(this);
}

// static
const char* ServiceWorkerContext::MessageSourceName(int source) {
  // Numbers without a case, such as 7 or 13, give "other", so the result is never null.
  switch (source) {
    case 0: return "xml";
    case 1: return "javascript";
    case 2: return "network";
    case 3: return "console-api";
    case 4: return "storage";
    case 5: return "rendering";
    case 6: return "security";
    case 8: return "deprecation";
    case 9: return "worker";
    case 10: return "violation";
    case 11: return "intervention";
    case 12: return "recommendation";
    default: return "other";
  }
}

gin::ObjectTemplateBuilder ServiceWorkerContext::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<ServiceWorkerContext>::GetObjectTemplateBuilder(
             isolate)
      .SetMethod("getAllRunning", &ServiceWorkerContext::GetAllRunning)
      .SetMethod("getFromVersionID", &ServiceWorkerContext::GetFromVersionID);
}

const char* ServiceWorkerContext::GetTypeName() {
  return "ServiceWorkerContext";
}

v8::Local<v8::Value> ServiceWorkerContext::GetAllRunning(v8::Isolate* isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> all = v8::Object::New(isolate);
  // Once the content context is gone the answer is an empty object, with no error.
  if (!service_worker_context_) return all;
  for (const auto& [id, info] :
       service_worker_context_->GetRunningServiceWorkerInfos()) {
    // Keys are the ids in decimal, so version 12 is found under "12".
    all->Set(context, gin::StringToV8(isolate, base::NumberToString(id)),
             RunningWorker(isolate, info))
        .Check();
  }
  return all;
}

v8::Local<v8::Value> ServiceWorkerContext::GetFromVersionID(gin::Arguments* args,
                                                            int64_t version_id) {
  v8::Isolate* isolate = args->isolate();
  if (service_worker_context_) {
    const auto& running = service_worker_context_->GetRunningServiceWorkerInfos();
    // lower_bound finds the first id not below the wanted one, so equality must be tested too.
    // With 3 and 7 running, a request for 5 lands on 7, fails the test and throws.
    auto it = running.lower_bound(version_id);
    if (it != running.end() && it->first == version_id)
      return RunningWorker(isolate, it->second);
  }
  isolate->ThrowException(v8::Exception::Error(
      gin::StringToV8(isolate, "Could not find service worker with that version_id")));
  return v8::Undefined(isolate);
}

// Takes a builder and not a finished object because the builders use the current context, which is
// entered just before `make` runs. Without a wrapper or its context the event is dropped.
void ServiceWorkerContext::EmitDetails(
    const char* name, v8::Local<v8::Object> (*make)(v8::Isolate*, const void*),
    const void* data) {
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate_).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  Emit(name, make(isolate_, data));
}

void ServiceWorkerContext::OnReportConsoleMessage(
    int64_t version_id, const GURL& scope, const content::ConsoleMessage& message) {
  // Both the struct and the message live on the caller's side of the stack, which is enough
  // because EmitDetails builds the script object before it returns.
  ConsoleDetails details{version_id, &message};
  EmitDetails("console-message", &MakeConsoleDetails, &details);
}

void ServiceWorkerContext::OnRegistrationCompleted(const GURL& scope) {
  EmitDetails("registration-completed", &MakeScopeDetails, &scope);
}

void ServiceWorkerContext::OnDestruct(content::ServiceWorkerContext* context) {
  // After this the queries report nothing running and the destructor skips its own
  // RemoveObserver().
  if (context != service_worker_context_) return;
  // The wrapper is still the session's: it stays, with nothing behind it.
  service_worker_context_->RemoveObserver(this);
  service_worker_context_ = nullptr;
}

}  // namespace kestrune::api
