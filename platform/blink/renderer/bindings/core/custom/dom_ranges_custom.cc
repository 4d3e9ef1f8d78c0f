// Ranges, the selection and tree walks: the factories on Document and
// Window, and the script side of NodeFilter.
#include <memory>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/dom/node_traversal_objects.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// A filter given by script: a function, or an object whose acceptNode is
// looked up at each call. Runs in the world that gave it.
class V8NodeFilterCondition final : public NodeFilterCondition {
 public:
  // The value is kept together with the world that supplied it. Nothing is checked here:
  // ReadTraversalArguments has already turned away anything that is not an object, and the cast in
  // AcceptNode depends on that.
  V8NodeFilterCondition(v8::Isolate* isolate, DOMWrapperWorld* world,
                        v8::Local<v8::Value> filter)
      : isolate_(isolate), filter_(isolate, world, filter) {}

  // Asks script for its verdict on one node and gives it back as a 16-bit number. Each failure
  // path returns 0 and leaves the exception in es, so a caller has to look at es before it acts on
  // the number.
  uint16_t AcceptNode(Node& node, ExceptionState& es) override {
    // Taken by the collector: nothing traced the filter.
    if (filter_.IsEmpty())
      return static_cast<uint16_t>(FilterResult::kAccept);
    v8::Local<v8::Object> filter = filter_.Get(isolate_).As<v8::Object>();
    v8::Local<v8::Context> context = isolate_->GetCurrentContext();
    v8::Local<v8::Function> function;
    // A plain function is called with undefined as its receiver. Only the object form below
    // replaces this with the filter itself, so that acceptNode sees its own object as this.
    v8::Local<v8::Value> receiver = v8::Undefined(isolate_);
    if (filter->IsFunction()) {
      function = filter.As<v8::Function>();
    } else {
      v8::Local<v8::Value> method;
      // The lookup can run a getter of script and so can throw by itself. That exception goes on
      // through es, apart from the TypeError for a value that was read but cannot be called.
      if (!filter->Get(context, bindings::V8AtomicString(isolate_, "acceptNode"))
               .ToLocal(&method)) {
        es.RethrowV8Exception();
        return 0;
      }
      if (!method->IsFunction()) {
        es.ThrowTypeError("The filter's acceptNode is not a function.");
        return 0;
      }
      function = method.As<v8::Function>();
      receiver = filter;
    }
    v8::Local<v8::Value> args[] = {bindings::ToV8(isolate_, &node)};
    v8::Local<v8::Value> result;
    if (!function->Call(context, receiver, 1, args).ToLocal(&result)) {
      es.RethrowV8Exception();
      return 0;
    }
    uint32_t value = 0;
    // The conversion may run script again, for instance the valueOf of a returned object, so it
    // has its own failure path after the call has succeeded.
    if (!result->Uint32Value(context).To(&value)) {
      es.RethrowV8Exception();
      return 0;
    }
    // The cast keeps the low 16 bits of the number: a filter that returns 65537 (0x10001) counts
    // as having returned 1, and -1 arrives as 65535.
    return static_cast<uint16_t>(value);
  }

  // The filter is held through tracing. The owner of this condition has to pass its visitor on to
  // here, or the value can be collected and AcceptNode then finds filter_ empty and accepts the
  // node.
  void Trace(ScriptWrappableVisitor& visitor) const override {
    visitor.Trace(filter_);
  }
  const ScriptValueRef& value() const override { return filter_; }

 private:
  v8::Isolate* isolate_;
  ScriptValueRef filter_;
};

// The arguments of createTreeWalker and createNodeIterator.
bool ReadTraversalArguments(const v8::FunctionCallbackInfo<v8::Value>& info,
                            const ExceptionContext& ctx, Node** root,
                            uint32_t* what_to_show,
                            std::unique_ptr<NodeFilterCondition>* filter) {
  // The receiver is checked before the arguments, so a call on a foreign object fails without
  // running any conversion of script.
  if (!bindings::ToImpl<Document>(info.Holder())) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return false;
  }
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  ArgContext ac{isolate, &ctx, 1};
  // Null is refused as a root, so once this succeeds *root points to a node. CreateTraversal
  // dereferences it without a further check.
  if (!bindings::ToInterface(ac, info[0], &kNodeWrapperTypeInfo, false, root))
    return false;
  *what_to_show = 0xFFFFFFFF;
  // An explicit undefined counts as an absent argument and leaves the mask with all 32 bits set,
  // which shows every kind of node.
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    ArgContext ac2{isolate, &ctx, 2};
    if (!bindings::ToUInt32(ac2, info[1], what_to_show))
      return false;
  }
  // Null and undefined both leave *filter empty, which stands for no filter at all. Other
  // primitives, such as a number or a string, give a TypeError, while functions pass because they
  // are objects too.
  if (info.Length() > 2 && !info[2]->IsNullOrUndefined()) {
    if (!info[2]->IsObject()) {
      ArgContext ac3{isolate, &ctx, 3};
      bindings::ThrowArgumentTypeError(ac3, "NodeFilter");
      return false;
    }
    *filter = std::make_unique<V8NodeFilterCondition>(
        isolate, ScriptState::WorldOf(isolate->GetCurrentContext()), info[2]);
  }
  return true;
}

// createTreeWalker and createNodeIterator.
template <typename T>
void CreateTraversal(const v8::FunctionCallbackInfo<v8::Value>& info,
                     const ExceptionContext& ctx) {
  // These are the outputs of ReadTraversalArguments and mean something only when it returns true.
  // On false an exception is already pending, so the function just returns.
  Node* root = nullptr;
  uint32_t what_to_show = 0;
  std::unique_ptr<NodeFilterCondition> filter;
  if (!ReadTraversalArguments(info, ctx, &root, &what_to_show, &filter))
    return;
  bindings::SetReturn(info, T::Create(*root, what_to_show, std::move(filter)));
}

// Gives script back the filter it passed in, not a wrapper of the C++ condition. It is null when
// no filter was given and also when the held value has been collected.
void ReturnFilter(const v8::FunctionCallbackInfo<v8::Value>& info,
                  NodeFilterCondition* filter) {
  v8::Isolate* isolate = info.GetIsolate();
  if (!filter || filter->value().IsEmpty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  // The filter may belong to another world than the caller's, so it is not handed out directly but
  // goes through the conversion for the current world.
  info.GetReturnValue().Set(
      bindings::ValueForCurrentWorld(isolate, filter->value()));
}

}  // namespace

namespace custom {

void Document_createRange_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, Range::Create(*document));
}

void Document_getSelection_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, document->GetSelection());
}

void Window_getSelection_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  Document* document = window->document();
  // A window without a document has no selection to offer, so a null pointer is passed on instead
  // of being dereferenced.
  bindings::SetReturn(info, document ? document->GetSelection() : nullptr);
}

void Document_createTreeWalker_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The context names the interface and operation for error messages. It is static because it is
  // the same for every call, and it must outlive the ArgContext objects that point to it.
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Document", "createTreeWalker"};
  CreateTraversal<TreeWalker>(info, ctx);
}

void Document_createNodeIterator_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Document", "createNodeIterator"};
  CreateTraversal<NodeIterator>(info, ctx);
}

void TreeWalker_filter_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* walker = bindings::ToImpl<TreeWalker>(info.Holder());
  if (!walker)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  ReturnFilter(info, walker->filter());
}

void NodeIterator_filter_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* iterator = bindings::ToImpl<NodeIterator>(info.Holder());
  if (!iterator)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  ReturnFilter(info, iterator->filter());
}

}  // namespace custom
}  // namespace blink
