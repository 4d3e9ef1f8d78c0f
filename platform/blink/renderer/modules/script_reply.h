#ifndef BLINK_RENDERER_MODULES_SCRIPT_REPLY_H_
#define BLINK_RENDERER_MODULES_SCRIPT_REPLY_H_

// What the device modules' native halves share: answering script later,
// and handing out their navigator object.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/functional/callback.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "v8.h"

namespace blink {

// A script function called later (when the browser answers), inside the
// context it came from; nothing happens once that context is gone.
class ScriptReply {
 public:
  using Values = std::vector<v8::Local<v8::Value>>;
  using Make = std::function<Values(v8::Isolate*, v8::Local<v8::Context>)>;

  ScriptReply(v8::Isolate* isolate, v8::Local<v8::Value> function);
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply();

  // Calls the function with what `make` gives, in its context.
  void Run(const Make& make);

 private:
  v8::Isolate* isolate_;
  v8::Global<v8::Context> context_;
  v8::Global<v8::Function> function_;
};

// A reply to the function that is argument `index` of `info`.
std::shared_ptr<ScriptReply> MakeScriptReply(
    const v8::FunctionCallbackInfo<v8::Value>& info, int index);

// What a reply of nothing ("done") is called with.
ScriptReply::Values NoValues(v8::Isolate* isolate, v8::Local<v8::Context> context);

// A one-time callback that answers `reply` with a boolean.
base::OnceCallback<void(bool)> BoolReply(std::shared_ptr<ScriptReply> reply);

// A one-time callback that answers `reply` with nothing.
base::OnceClosure DoneReply(std::shared_ptr<ScriptReply> reply);

// One context's listener on its frame's device host (`Host` has a
// `Listener` to derive from): it hears through `reply_` as long as the host
// lives and goes with it, so a context gone first costs nothing.
template <typename Host>
class HostListener : public Host::Listener {
 public:
  HostListener(v8::Isolate* isolate, v8::Local<v8::Value> function, Host* host)
      : reply_(isolate, function), host_(host) {
    host_->AddListener(this);
  }

 protected:
  ~HostListener() override = default;

  // What the host's going calls.
  void Leave() {
    host_->RemoveListener(this);
    delete this;
  }

  ScriptReply reply_;

 private:
  Host* host_;
};

// A function of a module's native half.
struct NativeFunction {
  const char* name;
  v8::FunctionCallback callback;
};

// An object of `methods` whose internal field 0 holds `impl`, which lives
// until script lets go of the object.
v8::Local<v8::Object> NewOwningObject(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      std::initializer_list<NativeFunction> methods, void* impl,
                                      void (*destroy)(void*));

template <typename T>
v8::Local<v8::Object> NewOwningObject(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      std::initializer_list<NativeFunction> methods,
                                      std::unique_ptr<T> impl) {
  return NewOwningObject(isolate, context, methods, impl.release(),
                         [](void* p) { delete static_cast<T*>(p); });
}

// Installs `half` in `context` over a native object of `functions`, with
// `globals` as its lazy globals.
void InstallNativeHalf(v8::Local<v8::Context> context, const bindings::ScriptHalf& half,
                       std::initializer_list<NativeFunction> functions,
                       const char* const* globals, size_t count);

// navigator.<name>: the `name` export of `half`, in secure contexts only
// (as the web has it for devices); undefined elsewhere.
void ReturnNavigatorExport(const v8::FunctionCallbackInfo<v8::Value>& info,
                           const bindings::ScriptHalf& half, const char* name);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_SCRIPT_REPLY_H_
