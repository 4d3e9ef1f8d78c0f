#ifndef SHELL_RENDERER_EXTENSIONS_EXTENSION_WORKER_BINDINGS_H_
#define SHELL_RENDERER_EXTENSIONS_EXTENSION_WORKER_BINDINGS_H_

#include <cstdint>
#include <map>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "blink/public/web/web_worker_bridge.h"
#include "v8.h"

namespace kestrune {

// The chrome.* bindings of an extension's background service worker, on
// the worker's thread. The worker runs in the extension's hidden host page;
// what it asks of the browser goes through that page's frame (on the page
// thread), and the frame's messages and events for the extension come back
// here.
class ExtensionWorkerBindings {
 public:
  // Worker thread: installs the bindings when the worker is the background
  // service worker of an extension hosted in this renderer.
  static void WorkerScriptReady(v8::Local<v8::Context> context);
  static void WorkerContextWillGo(v8::Local<v8::Context> context);

  // Page thread: what the host frame knows the worker by; set before the
  // host page registers the worker.
  static void SetWorkerInfo(const std::string& extension_id,
                            const std::string& info_json);

  ExtensionWorkerBindings(const ExtensionWorkerBindings&) = delete;
  ExtensionWorkerBindings& operator=(const ExtensionWorkerBindings&) = delete;
  ~ExtensionWorkerBindings();

  // Worker thread, from the page.
  // Runs callback `call_id` once with `args`.
  void Answer(int32_t call_id, base::Value::List args);
  void DeliverMessage(int32_t answer_id, const std::string& message_json,
                      const std::string& sender_json);
  void DispatchEvent(const std::string& name, const std::string& args_json);

  const std::string& extension_id() const { return extension_id_; }
  const blink::WebWorkerBridge& bridge() const { return bridge_; }
  base::WeakPtr<ExtensionWorkerBindings> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  v8::Isolate* isolate() const { return isolate_; }
  int32_t AddCallback(v8::Isolate* isolate, v8::Local<v8::Function> callback);
  void SetHandlers(v8::Isolate* isolate, v8::Local<v8::Function> on_message,
                   v8::Local<v8::Function> on_event);

 private:
  ExtensionWorkerBindings(blink::WebWorkerBridge bridge, std::string extension_id,
                          v8::Isolate* isolate, v8::Local<v8::Context> context);
  void CallInWorker(v8::Local<v8::Function> function,
                    std::vector<v8::Local<v8::Value>> args);

  const blink::WebWorkerBridge bridge_;
  const std::string extension_id_;
  v8::Isolate* const isolate_;
  v8::Global<v8::Context> context_;
  v8::Global<v8::Function> message_handler_;
  v8::Global<v8::Function> event_handler_;
  int32_t next_callback_id_ = 1;
  std::map<int32_t, v8::Global<v8::Function>> callbacks_;
  base::WeakPtrFactory<ExtensionWorkerBindings> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_EXTENSIONS_EXTENSION_WORKER_BINDINGS_H_
