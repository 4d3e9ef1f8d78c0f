/*
 * Carries results from native code back to script callbacks and sets up the native objects that
 * script calls into. A reply captures a function and its context during a call from script, is
 * kept alive by the base callback bound to it, and later enters that context to call the function.
 * Other helpers tie a C++ object's life to a script object, hand a table of native functions to a
 * script half, and return one of that half's exports from a navigator getter.
 */
#include "blink/renderer/modules/script_reply.h"

#include <utility>

#include "base/functional/bind.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/script/run_in_context.h"

namespace blink {

ScriptReply::ScriptReply(v8::Isolate* isolate, v8::Local<v8::Value> function)
    : isolate_(isolate), context_(isolate, isolate->GetCurrentContext()) {
  // Anything but a function leaves function_ empty, which turns Run() into a no-op.
  if (function->IsFunction()) function_.Reset(isolate, function.As<v8::Function>());
}

ScriptReply::~ScriptReply() = default;

// Does nothing when there is no function or the context no longer has a ScriptState. Otherwise it
// builds the arguments with `make` inside the context, so the values belong to the realm that
// receives them.
void ScriptReply::Run(const Make& make) {
  if (function_.IsEmpty()) return;
  // A reply may arrive from a plain C++ callback with no handle scope open, so Run() opens its own
  // before making any local handle.
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  if (!ScriptState::From(context)) return;
  RunInContext(context, [&] {
    Values args = make(isolate_, context);
    // Swallows what the script function throws, so that the exception does not reach the native
    // caller. It is set up after make() and so does not cover it.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> ignored;
    if (!function_.Get(isolate_)
             ->Call(context, v8::Undefined(isolate_), static_cast<int>(args.size()), args.data())
             .ToLocal(&ignored))
      return;
  });
}

std::shared_ptr<ScriptReply> MakeScriptReply(
    const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
  // An index past the passed arguments reads as undefined, so a call without a callback still gets
  // a usable reply that does nothing.
  return std::make_shared<ScriptReply>(info.GetIsolate(), info[index]);
}

ScriptReply::Values NoValues(v8::Isolate*, v8::Local<v8::Context>) { return {}; }

// The bound shared pointer keeps the reply alive until the callback runs or is destroyed.
// Destroying it without running it never calls the script function.
base::OnceCallback<void(bool)> BoolReply(std::shared_ptr<ScriptReply> reply) {
  return base::BindOnce(
      [](std::shared_ptr<ScriptReply> reply, bool ok) {
        reply->Run([ok](v8::Isolate* isolate, v8::Local<v8::Context>) {
          return ScriptReply::Values{v8::Boolean::New(isolate, ok)};
        });
      },
      std::move(reply));
}

base::OnceClosure DoneReply(std::shared_ptr<ScriptReply> reply) {
  return base::BindOnce([](std::shared_ptr<ScriptReply> reply) { reply->Run(NoValues); },
                        std::move(reply));
}

namespace {

// Links a script object to the C++ object it owns. The handle is weak, so it does not itself keep
// the script object alive.
struct OwningHolder {
  void* impl;
  void (*destroy)(void*);
  v8::Global<v8::Object> handle;
};

// Runs during garbage collection once the script object is unreachable. V8 requires the handle to
// be reset here and allows no other use of its API at this point, so `destroy` must not create
// handles or run script.
void OwnerCollected(const v8::WeakCallbackInfo<OwningHolder>& data) {
  OwningHolder* holder = data.GetParameter();
  holder->handle.Reset();
  holder->destroy(holder->impl);
  delete holder;
}

}  // namespace

// Takes ownership of `impl`: the caller must not delete it, and `destroy` is called on it after
// the returned object is collected. The caller must keep that object reachable for as long as it
// needs `impl`.
v8::Local<v8::Object> NewOwningObject(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                      std::initializer_list<NativeFunction> methods, void* impl,
                                      void (*destroy)(void*)) {
  v8::Local<v8::ObjectTemplate> shape = v8::ObjectTemplate::New(isolate);
  shape->SetInternalFieldCount(1);
  for (const NativeFunction& method : methods)
    shape->Set(isolate, method.name, v8::FunctionTemplate::New(isolate, method.callback));
  v8::Local<v8::Object> object = shape->NewInstance(context).ToLocalChecked();
  auto* holder = new OwningHolder{impl, destroy, {}};
  // Callbacks can read `impl` back from field 0. V8 stores the pointer untagged, so it must be at
  // least 2-byte aligned.
  object->SetAlignedPointerInInternalField(0, impl);
  holder->handle.Reset(isolate, object);
  // The holder is its own callback parameter, which lets OwnerCollected free both `impl` and the
  // holder.
  holder->handle.SetWeak(holder, &OwnerCollected, v8::WeakCallbackType::kParameter);
  return object;
}

void InstallNativeHalf(v8::Local<v8::Context> context, const bindings::ScriptHalf& half,
                       std::initializer_list<NativeFunction> functions,
                       const char* const* globals, size_t count) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> native = v8::Object::New(isolate);
  for (const NativeFunction& entry : functions) {
    v8::Local<v8::Function> function;
    // A function that V8 fails to create is left out of the object, so script would find that name
    // undefined.
    if (v8::Function::New(context, entry.callback).ToLocal(&function))
      native->Set(context, bindings::V8String(isolate, entry.name), function).Check();
  }
  bindings::InstallScriptHalf(context, half, native, globals, count);
}

// Throws for a receiver that is not a Navigator. Without a window, or outside a secure context, it
// sets no return value and the getter reads as undefined.
void ReturnNavigatorExport(const v8::FunctionCallbackInfo<v8::Value>& info,
                           const bindings::ScriptHalf& half, const char* name) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(isolate);
  LocalDOMWindow* window = navigator->window();
  if (!window || !window->isSecureContext()) return;
  // Uses the navigator's own context, not the caller's, so a script reading another frame's
  // navigator gets that frame's export.
  v8::Local<v8::Context> context = info.Holder()->GetCreationContextChecked();
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> exports;
  v8::Local<v8::Value> value;
  // Either step can fail with an exception pending; returning without a value lets it reach the
  // script.
  if (!bindings::ScriptHalfExports(context, half).ToLocal(&exports) ||
      !exports->Get(context, bindings::V8String(isolate, name)).ToLocal(&value))
    return;
  info.GetReturnValue().Set(value);
}

}  // namespace blink
