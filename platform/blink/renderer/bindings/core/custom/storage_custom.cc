// navigator.storage's promises, settled when the browser answers.
#include <cstdint>
#include <memory>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/core/storage/storage_manager.h"

namespace blink {

// Answers navigator.storage and its estimate(), persist() and persisted(). The manager is made on
// first use and kept in storage_, so later reads return the same object. Each method calls Begin,
// which makes a pending promise and looks for the frame client; with a client in hand the promise
// moves into the callback given to that client, and the callback settles it when the answer comes.
// A null client means the caller has only to return.
StorageManager* Navigator::storage() {
  if (!storage_) storage_ = scoped_refptr<StorageManager>(new StorageManager(*this));
  return storage_.get();
}

namespace {

// The frame client of the navigator called on, and a new pending promise
// returned to the caller; null client: the promise is rejected at once.
FrameClient* Begin(const v8::FunctionCallbackInfo<v8::Value>& info,
                   std::unique_ptr<PendingPromise>* pending) {
  *pending = PendingPromise::Begin(info);
  // No promise could be begun, so there is nothing to reject and the caller just stops.
  if (!*pending) return nullptr;
  auto* manager = bindings::ToImpl<StorageManager>(info.Holder());
  // Each link from manager to window to frame may be null, so each is tested before the next is
  // followed; a gap anywhere ends in the rejection below.
  LocalDOMWindow* window = manager ? manager->navigator()->window() : nullptr;
  LocalFrame* frame = window ? window->frame() : nullptr;
  // Documents without an origin (data:) have no storage to tell of.
  Document* document = window ? window->document() : nullptr;
  // An opaque origin is refused unless the document's URL has the file scheme, so a data: page is
  // turned away while a file: page goes on to its client.
  if (!frame || !frame->client() ||
      (frame->origin().opaque() &&
       !(document && document->url().SchemeIs("file")))) {
    (*pending)->RejectNow("The document has no storage.");
    return nullptr;
  }
  return frame->client();
}

void AskPersisted(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::unique_ptr<PendingPromise> pending;
  FrameClient* client = Begin(info, &pending);
  if (!client) return;
  // The callback takes over the promise and keeps it alive until the answer; pending is null in
  // this function from here on.
  client->IsStoragePersisted(base::BindOnce(
      [](std::unique_ptr<PendingPromise> pending, bool persisted) {
        pending->Settle(
            [&] { return v8::Boolean::New(pending->isolate, persisted).As<v8::Value>(); },
            "");
      },
      std::move(pending)));
}

}  // namespace

namespace custom {

void StorageManager_estimate_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::unique_ptr<PendingPromise> pending;
  FrameClient* client = Begin(info, &pending);
  if (!client) return;
  client->EstimateStorage(base::BindOnce(
      [](std::unique_ptr<PendingPromise> pending, bool ok, uint64_t usage,
         uint64_t quota) {
        v8::Isolate* isolate = pending->isolate;
        pending->Settle(
            [&]() -> v8::Local<v8::Value> {
              // An empty value tells Settle there is no result, and the message passed beside it
              // is for that case.
              if (!ok) return {};
              v8::Local<v8::Context> context = isolate->GetCurrentContext();
              v8::Local<v8::Object> estimate = v8::Object::New(isolate);
              // JavaScript numbers are doubles, so byte counts above 2^53 lose their lowest bits
              // here.
              estimate
                  ->Set(context, bindings::V8String(isolate, "quota"),
                        v8::Number::New(isolate, static_cast<double>(quota)))
                  .Check();
              estimate
                  ->Set(context, bindings::V8String(isolate, "usage"),
                        v8::Number::New(isolate, static_cast<double>(usage)))
                  .Check();
              return estimate;
            },
            "The storage could not be estimated.");
      },
      std::move(pending)));
}

// Storage is persistent exactly when the application's policy keeps it so;
// asking changes nothing.
void StorageManager_persist_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  AskPersisted(info);
}

void StorageManager_persisted_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  AskPersisted(info);
}

}  // namespace custom
}  // namespace blink
