// customElements and the HTML element constructors: custom element
// definitions backed by script classes.
#include <set>
#include <vector>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/custom_element_bindings.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Ties script classes to custom elements: a registry call stores a class as a definition, and
// creating or upgrading an element runs that class. define() checks the class, reads its callbacks
// and records the definition with its name. Constructing an element ends in HTMLConstructor, which
// finds the definition from new.target and either makes a new element or returns the one being
// upgraded. RunUpgrade tells it which by pushing the element on a per-thread stack around the
// constructor call. The name list must be kept in step with the registry, since constructors are
// found through it.
class V8CustomElementDefinition;

// Elements being upgraded, innermost last: HTMLElement's constructor hands
// the top one to super().
std::vector<Element*>& ConstructionStack() {
  // One stack per thread, shared by RunUpgrade, which pushes and pops, and HTMLConstructor, which
  // reads. It is a stack because a constructor can itself cause another element to be upgraded
  // before it returns.
  static thread_local std::vector<Element*> stack;
  return stack;
}

// A definition whose constructor and callbacks are script functions. It keeps them in references
// tied to one world and enters the constructor's own context whenever it runs one of them.
class V8CustomElementDefinition final : public CustomElementDefinition {
 public:
  V8CustomElementDefinition(v8::Isolate* isolate, DOMWrapperWorld* world,
                            std::string name, std::string local_name,
                            std::set<std::string> observed,
                            v8::Local<v8::Function> constructor,
                            v8::Local<v8::Value> connected,
                            v8::Local<v8::Value> disconnected,
                            v8::Local<v8::Value> adopted,
                            v8::Local<v8::Value> attribute_changed)
      : CustomElementDefinition(std::move(name), std::move(local_name),
                                std::move(observed)),
        isolate_(isolate),
        world_(world) {
    constructor_.Set(isolate, world, constructor);
    // Only functions are stored, so an empty reference means that the class has no such callback.
    // The Has...Callback methods and Call() both depend on this. An undefined connectedCallback
    // leaves connected_ empty.
    auto keep = [&](ScriptValueRef& ref, v8::Local<v8::Value> v) {
      if (v->IsFunction())
        ref.Set(isolate, world, v);
    };
    keep(connected_, connected);
    keep(disconnected_, disconnected);
    keep(adopted_, adopted);
    keep(attribute_changed_, attribute_changed);
  }

  // The result is a local handle, so a handle scope must be open in the caller. The reference must
  // not be empty either; ContextFor() tests that before calling this.
  v8::Local<v8::Function> constructor() const {
    return constructor_.Get(isolate_).As<v8::Function>();
  }

  bool HasConnectedCallback() const override { return !connected_.IsEmpty(); }
  bool HasDisconnectedCallback() const override {
    return !disconnected_.IsEmpty();
  }
  bool HasAdoptedCallback() const override { return !adopted_.IsEmpty(); }
  bool HasAttributeChangedCallback() const override {
    return !attribute_changed_.IsEmpty();
  }

  // Runs the class constructor on an element that already exists. True means the element is now
  // custom; false means that the context was gone, with the element untouched, or that
  // construction failed, with the element marked failed.
  bool RunUpgrade(Element& element) override {
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Context> context;
    if (!ContextFor(&context))
      return false;
    v8::Context::Scope context_scope(context);
    // Attributes and connection first queue their callbacks (they run
    // after the constructor, from the element's reaction queue).
    element.SetCustomElementDefinition(this);
    element.SetCustomElementState(CustomElementState::kCustom);
    // An attribute present before the upgrade is reported as if it had just been added: the old
    // value is nullopt, which reaches script as null. For an element parsed with size="3", the
    // callback would receive "size", null, "3" and the namespace.
    for (const Attribute& a : element.attributes_vector()) {
      CustomElement::EnqueueAttributeChanged(element, a.local_name,
                                             a.namespace_uri, std::nullopt,
                                             a.value);
    }
    if (element.isConnected())
      CustomElement::EnqueueConnected(element);
    // The state goes back to undefined while the constructor runs. It becomes custom for good only
    // once the result has been checked below.
    element.SetCustomElementState(CustomElementState::kUndefined);
    // The push must come right before the constructor call, since super() reaches HTMLConstructor,
    // which takes the element from this stack. The pop follows whether or not the constructor
    // threw; an entry left behind could be handed to a later, unrelated construction.
    ConstructionStack().push_back(&element);
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Object> result;
    bool ok = constructor()->NewInstance(context, 0, nullptr).ToLocal(&result);
    ConstructionStack().pop_back();
    if (ok) {
      v8::Local<v8::Value> wrapper = WrapperStore::ToV8(context, &element);
      // A constructor may return some other object in place of this. That counts as a failure,
      // because the upgrade has to end with the wrapper that script may already hold. The
      // TypeError is thrown inside try_catch, so Report() below handles it like an exception from
      // the constructor itself.
      if (!result->StrictEquals(wrapper)) {
        ok = false;
        bindings::ThrowTypeError(isolate_,
                                 "Failed to construct 'CustomElement': The "
                                 "result must be the element being upgraded.");
      }
    }
    if (!ok) {
      // A failed element is not tried again by upgrade(), which takes only elements in the
      // undefined state. Clearing the definition also undoes the assignment made before the
      // constructor ran.
      element.SetCustomElementState(CustomElementState::kFailed);
      element.SetCustomElementDefinition(nullptr);
      Report(context, try_catch);
      return false;
    }
    element.SetCustomElementState(CustomElementState::kCustom);
    element.SetCustomElementDefinition(this);
    return true;
  }

  void RunConnectedCallback(Element& element) override {
    Call(connected_, element, {});
  }
  void RunDisconnectedCallback(Element& element) override {
    Call(disconnected_, element, {});
  }
  void RunAdoptedCallback(Element& element, Document& old_document,
                          Document& new_document) override {
    // The two document wrappers are created before Call() opens its own scope, so this method
    // needs a handle scope and an entered context of its own. The callbacks without arguments
    // leave both to Call().
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Context> context;
    if (!ContextFor(&context))
      return;
    v8::Context::Scope context_scope(context);
    Call(adopted_, element,
         {WrapperStore::ToV8(context, &old_document),
          WrapperStore::ToV8(context, &new_document)});
  }
  void RunAttributeChangedCallback(Element& element, const std::string& name,
                                   const std::optional<std::string>& old_value,
                                   const std::optional<std::string>& new_value,
                                   const std::string& ns) override {
    v8::HandleScope scope(isolate_);
    // A missing value becomes null and an empty string stays a string, so script can tell a
    // removed attribute from one set to "". The namespace has no such distinction: an empty one is
    // passed as null.
    auto str = [&](const std::optional<std::string>& s) -> v8::Local<v8::Value> {
      if (!s)
        return v8::Null(isolate_);
      return bindings::V8String(isolate_, *s);
    };
    Call(attribute_changed_, element,
         {bindings::V8String(isolate_, name), str(old_value), str(new_value),
          ns.empty() ? v8::Null(isolate_).As<v8::Value>()
                     : bindings::V8String(isolate_, ns).As<v8::Value>()});
  }

  // Reports each script value the definition holds. A new ScriptValueRef member needs a line here
  // too.
  void Trace(ScriptWrappableVisitor& visitor) const override {
    visitor.Trace(constructor_);
    visitor.Trace(connected_);
    visitor.Trace(disconnected_);
    visitor.Trace(adopted_);
    visitor.Trace(attribute_changed_);
  }

  DOMWrapperWorld* world() const { return world_; }

 private:
  // Gives the context the constructor was created in, which is where its callbacks run. It returns
  // false if the constructor reference is empty, the context is no longer available or it has no
  // ScriptState; callers then do nothing, so no script runs for a page that has gone.
  bool ContextFor(v8::Local<v8::Context>* context) {
    if (constructor_.IsEmpty() ||
        !constructor()->GetCreationContext().ToLocal(context) ||
        !ScriptState::From(*context))
      return false;
    return true;
  }

  // Passes a caught exception to the frame. Termination is left alone because it is a request to
  // stop running script, not an error of the page. Without a frame there is nowhere to report, and
  // the exception is dropped when try_catch ends.
  void Report(v8::Local<v8::Context> context, v8::TryCatch& try_catch) {
    if (!try_catch.HasCaught() || try_catch.HasTerminated())
      return;
    if (ScriptState* state = ScriptState::From(context)) {
      if (state->frame())
        state->frame()->ReportException(context, try_catch.Exception(),
                                        try_catch.Message());
    }
  }

  // Common path for the lifecycle callbacks. A missing callback or a lost context makes it a
  // no-op. The element's wrapper is the receiver, so this inside the callback is the element, and
  // exceptions are dealt with by InvokeAndReport instead of reaching the code that triggered the
  // callback.
  void Call(const ScriptValueRef& callback, Element& element,
            std::vector<v8::Local<v8::Value>> args) {
    if (callback.IsEmpty())
      return;
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Context> context;
    if (!ContextFor(&context))
      return;
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> receiver = WrapperStore::ToV8(context, &element);
    bindings::InvokeAndReport(context, callback.Get(isolate_).As<v8::Function>(),
                              receiver, static_cast<int>(args.size()),
                              args.data());
  }

  v8::Isolate* isolate_;
  DOMWrapperWorld* world_;
  ScriptValueRef constructor_;
  ScriptValueRef connected_, disconnected_, adopted_, attribute_changed_;
};

// Null when the context has no script state or no window, in which case HTMLConstructor finds no
// definition and throws.
CustomElementRegistry* RegistryOf(v8::Local<v8::Context> context) {
  ScriptState* state = ScriptState::From(context);
  LocalDOMWindow* window = state ? state->window() : nullptr;
  return window ? window->customElements() : nullptr;
}

// Searches by identity through the names given. With names x-a and x-b and the class of x-b, the
// first lookup does not match and the second is returned. The cast requires that definitions in
// the registry are of this class, as the ones made by define() are. Null means that no name
// matched.
V8CustomElementDefinition* FindByConstructor(CustomElementRegistry* registry,
                                             v8::Local<v8::Value> ctor,
                                             const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto* def = static_cast<V8CustomElementDefinition*>(registry->Lookup(name));
    if (def && def->constructor()->StrictEquals(ctor))
      return def;
  }
  return nullptr;
}

// Names defined in each registry, so a constructor can be found again.
std::map<CustomElementRegistry*, std::vector<std::string>>& DefinedNames() {
  // The registry is looked up by name only, so this list supplies the names to try. References
  // into a std::map stay valid when other keys are added, which lets define() hold on to its
  // vector while page code runs.
  static thread_local std::map<CustomElementRegistry*, std::vector<std::string>>
      names;
  return names;
}

// The private map of whenDefined() resolvers on a registry's wrapper.
v8::Local<v8::Map> WhenDefinedMap(v8::Isolate* isolate,
                                  v8::Local<v8::Object> registry_wrapper) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Private> key =
      V8PerIsolateData::Ensure(isolate).PrivateKey("customElements.whenDefined");
  v8::Local<v8::Value> map;
  // A private that was never set reads as undefined, so IsMap() separates the first use from later
  // ones. The map lives on the registry's wrapper, hidden from script, and define() and
  // whenDefined() must use the same wrapper to see the same entries.
  if (registry_wrapper->GetPrivate(context, key).ToLocal(&map) && map->IsMap())
    return map.As<v8::Map>();
  v8::Local<v8::Map> created = v8::Map::New(isolate);
  registry_wrapper->SetPrivate(context, key, created).Check();
  return created;
}

// The receiver and the name argument of get() and whenDefined().
bool RegistryAndName(const v8::FunctionCallbackInfo<v8::Value>& info,
                     const ExceptionContext& ctx,
                     CustomElementRegistry** registry, std::string* name) {
  v8::Isolate* isolate = info.GetIsolate();
  *registry = bindings::ToImpl<CustomElementRegistry>(info.Holder());
  // The registry is set first and the name last, so both outputs may be used only when this
  // returns true. On false the callers return without setting a result.
  if (!*registry) {
    bindings::ThrowIllegalInvocation(isolate);
    return false;
  }
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  ArgContext ac{isolate, &ctx, 1};
  return bindings::ToDOMString(ac, info[0], name);
}

}  // namespace

// Starts from an ordinary element, which is also the result when no definition applies. For an
// autonomous definition it is discarded in favour of the one the constructor returns. A null
// result comes with the error in es.
scoped_refptr<Element> CreateElementForBindings(v8::Isolate* isolate,
                                                Document& document,
                                                const std::string& name,
                                                const std::string& is,
                                                ExceptionState& es) {
  scoped_refptr<Element> element = document.createElement(name, es);
  if (!element)
    return nullptr;
  LocalDOMWindow* window = document.domWindow();
  CustomElementRegistry* registry =
      window ? window->ExistingCustomElementRegistry() : nullptr;
  // The value is recorded even when there is no registry or definition yet.
  // CustomElementRegistry.upgrade() later passes it to LookupFor, and without it the element could
  // not be matched to a customized built-in.
  if (!is.empty())
    element->SetIsValue(is);
  if (!registry)
    return element;
  auto* def = static_cast<V8CustomElementDefinition*>(
      registry->LookupFor(element->localName(), is));
  if (!def)
    return element;
  // The two names differ only for a definition made with extends. define("x-a", C, {extends:
  // "button"}) gives name x-a and local name button; without extends both are x-a.
  if (def->name() != def->local_name()) {
    // A customized built-in: upgraded as a reaction.
    element->SetCustomElementState(CustomElementState::kUndefined);
    CustomElement::EnqueueUpgrade(*element, *def);
    return element;
  }
  // An autonomous one: `new C()`, which must give a fresh element.
  v8::Local<v8::Context> context;
  if (!def->constructor()->GetCreationContext().ToLocal(&context))
    return element;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> result;
  if (!def->constructor()->NewInstance(context, 0, nullptr).ToLocal(&result)) {
    // An exception from the constructor is moved into es, so the caller of createElement sees what
    // the class threw.
    es.RethrowV8Exception();
    return nullptr;
  }
  auto* created = static_cast<Element*>(
      WrapperStore::ToScriptWrappable(result, &kHTMLElementWrapperTypeInfo));
  // The constructor is page code and can return anything, so the result is checked before use. It
  // must unwrap to an HTML element with the requested name, no parent, children or attributes, and
  // belong to this document. A class that calls setAttribute on itself in its constructor fails
  // here, although the same class can pass through an upgrade.
  if (!created || created->localName() != name || created->parentNode() ||
      created->hasChildNodes() || created->hasAttributes() ||
      &created->GetDocument() != &document) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "The result must be a new element of the right "
                         "name and document.");
    return nullptr;
  }
  return scoped_refptr<Element>(created);
}

namespace bindings {

// Reached through super() from a page's class, or directly by new on an interface such as
// HTMLElement. It does not return a definition's element unless new.target is a class registered
// in the current context's registry.
void HTMLConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (!info.IsConstructCall())
    return ThrowTypeError(isolate, "Failed to construct 'HTMLElement': Please "
                                   "use the 'new' operator, this DOM object "
                                   "constructor cannot be called as a "
                                   "function.");
  // The function's data must be an External holding the interface's WrapperTypeInfo, since the
  // cast is unchecked. It is used only to name the interface in the error below.
  auto* interface_info = static_cast<const WrapperTypeInfo*>(
      info.Data().As<v8::External>()->Value());
  CustomElementRegistry* registry = RegistryOf(context);
  V8CustomElementDefinition* def = nullptr;
  if (registry) {
    // new.target is the class that new was applied to, not the one whose constructor is running.
    // If A is defined and B extends A is not, new B() looks for B, finds nothing and throws,
    // although A's constructor is on the way.
    def = FindByConstructor(registry, info.NewTarget(), DefinedNames()[registry]);
  }
  if (!def) {
    ThrowTypeError(isolate, std::string("Failed to construct '") +
                                interface_info->interface_name +
                                "': Illegal constructor");
    return;
  }
  ScriptState* state = ScriptState::From(context);
  Document* document = state && state->window() ? state->window()->document() : nullptr;
  if (!document)
    return ThrowIllegalInvocation(isolate);
  std::vector<Element*>& stack = ConstructionStack();
  Element* upgrading = nullptr;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if ((*it)->custom_element_definition() == def ||
        (*it)->custom_element_state() == CustomElementState::kUndefined) {
      upgrading = *it;
      break;
    }
  }
  // Reading prototype can run page code, for instance through a proxy, and may throw. It is done
  // before an element is created, so a failure leaves nothing half made.
  v8::Local<v8::Value> proto;
  if (!info.NewTarget().As<v8::Object>()
           ->Get(context, V8AtomicString(isolate, "prototype"))
           .ToLocal(&proto))
    return;
  if (!upgrading) {
    // `new C()`: a new element, bound to the object V8 made for the class.
    scoped_refptr<Element> element = document->CreateHTMLElement(def->local_name());
    // No upgrade will run for this element, so its state and definition are set here directly.
    element->SetCustomElementState(CustomElementState::kCustom);
    element->SetCustomElementDefinition(def);
    WrapperStore::Associate(isolate, element.get(), element->GetWrapperTypeInfo(),
                            ScriptState::WorldOf(context), info.This());
    info.GetReturnValue().Set(info.This());
    return;
  }
  // An upgrade: the element's existing wrapper becomes the class instance.
  v8::Local<v8::Value> wrapper = WrapperStore::ToV8(context, upgrading);
  if (wrapper.IsEmpty() || !wrapper->IsObject())
    return ThrowIllegalInvocation(isolate);
  // The wrapper was made before the class was known and still has the prototype of the plain
  // element. Switching it makes the class's methods available as soon as super() returns. A
  // prototype that is not an object is ignored and the old one kept.
  if (proto->IsObject())
    wrapper.As<v8::Object>()->SetPrototype(context, proto).Check();
  info.GetReturnValue().Set(wrapper);
}

}  // namespace bindings

namespace custom {

void CustomElementRegistry_define_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "CustomElementRegistry", "define"};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  auto* registry = bindings::ToImpl<CustomElementRegistry>(info.Holder());
  if (!registry)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  std::string name;
  ArgContext ac1{isolate, &ctx, 1}, ac2{isolate, &ctx, 2};
  if (!bindings::ToDOMString(ac1, info[0], &name))
    return;
  // Being callable is not enough. An arrow function is a function but cannot be used with new, so
  // it is refused here instead of failing at the first upgrade.
  if (!info[1]->IsFunction() || !info[1].As<v8::Function>()->IsConstructor())
    return bindings::ThrowArgumentTypeError(ac2, "CustomElementConstructor");
  v8::Local<v8::Function> constructor = info[1].As<v8::Function>();
  std::string prefix = bindings::ErrorPrefix(ctx);
  // Only the embedder defines its own names.
  if (!CustomElement::IsValidName(name,
                                  CustomElement::EmbedderNamesAllowed()))
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kSyntaxError,
        prefix + "\"" + name + "\" is not a valid custom element name");
  if (registry->Lookup(name))
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kNotSupportedError,
        prefix + "the name \"" + name +
            "\" has already been used with this registry");
  std::vector<std::string>& names = DefinedNames()[registry];
  // A class may stand for one name only, because HTMLConstructor goes from class to definition and
  // could not tell two apart. Defining x-a and then x-b with the same class throws at the second
  // call.
  if (FindByConstructor(registry, constructor, names))
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kNotSupportedError,
        prefix + "this constructor has already been used with this registry");
  std::string local_name = name;
  if (info.Length() > 2 && info[2]->IsObject()) {
    v8::Local<v8::Value> extends;
    ArgContext ac3{isolate, &ctx, 3, "extends", "ElementDefinitionOptions"};
    if (!bindings::DictionaryGet(ac3, info[2], "extends", &extends))
      return;
    if (!extends->IsUndefined()) {
      std::string base;
      if (!bindings::ToDOMString(ac3, extends, &base))
        return;
      // Only built-in names can be extended. With extends "button" the local name becomes button,
      // while "x-b" is refused since it has the form of a custom element name.
      if (CustomElement::IsValidName(base))
        return bindings::ThrowDOMException(
            isolate, DOMExceptionCode::kNotSupportedError,
            prefix + "\"" + base + "\" is a valid custom element name");
      local_name = base;
    }
  }
  if (registry->element_definition_is_running())
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kNotSupportedError,
        prefix + "this registry is already running a definition");
  // The property reads below can run getters on the page's class, which may call define() again;
  // the flag makes that inner call throw. From here until it is cleared, failures set ok to false
  // instead of returning, because an early return would leave the registry refusing every later
  // definition.
  registry->set_element_definition_is_running(true);
  v8::Local<v8::Value> prototype;
  bool ok = constructor->Get(context, bindings::V8AtomicString(isolate, "prototype"))
                .ToLocal(&prototype);
  if (ok && !prototype->IsObject()) {
    bindings::ThrowTypeError(isolate, prefix + "The prototype is not an object.");
    ok = false;
  }
  v8::Local<v8::Value> callbacks[4];
  const char* kCallbackNames[] = {"connectedCallback", "disconnectedCallback",
                                  "adoptedCallback", "attributeChangedCallback"};
  // The callbacks are read once, now. Changing the prototype's connectedCallback after define()
  // has no effect on the definition. The array order is the order in which the definition's
  // constructor takes them, and index 3 is used below as attributeChangedCallback.
  for (int i = 0; ok && i < 4; ++i) {
    ok = prototype.As<v8::Object>()
             ->Get(context, bindings::V8AtomicString(isolate, kCallbackNames[i]))
             .ToLocal(&callbacks[i]);
    if (ok && !callbacks[i]->IsUndefined() && !callbacks[i]->IsFunction()) {
      bindings::ThrowTypeError(isolate, prefix + "The '" +
                                            std::string(kCallbackNames[i]) +
                                            "' property is not a function.");
      ok = false;
    }
  }
  std::set<std::string> observed;
  // The observed list matters only if there is a callback to receive the changes, so
  // observedAttributes is not even read without one. The set drops duplicates: ["a", "b", "a"]
  // observes two names.
  if (ok && callbacks[3]->IsFunction()) {
    v8::Local<v8::Value> list;
    ok = constructor->Get(context, bindings::V8AtomicString(isolate, "observedAttributes"))
             .ToLocal(&list);
    if (ok && !list->IsUndefined()) {
      ArgContext al{isolate, &ctx, 2};
      ok = bindings::ForEachInSequence(al, list, [&](v8::Local<v8::Value> item) {
        std::string attr;
        if (!bindings::ToDOMString(al, item, &attr))
          return false;
        observed.insert(attr);
        return true;
      });
    }
  }
  registry->set_element_definition_is_running(false);
  if (!ok)
    return;
  scoped_refptr<V8CustomElementDefinition> def(new V8CustomElementDefinition(
      isolate, ScriptState::WorldOf(context), name, local_name, observed,
      constructor, callbacks[0], callbacks[1], callbacks[2], callbacks[3]));
  // The name has to be listed before Define() is called. If defining leads to an upgrade, the
  // constructor reaches HTMLConstructor, which would not find the class without this entry and
  // would throw.
  names.push_back(name);
  ScriptState* state = ScriptState::From(context);
  Document* document = state && state->window() ? state->window()->document() : nullptr;
  registry->Define(def, document);
  // Settle whenDefined() promises.
  v8::Local<v8::Map> pending = WhenDefinedMap(isolate, info.Holder());
  v8::Local<v8::String> key = bindings::V8String(isolate, name);
  v8::Local<v8::Value> stored;
  // A name nobody waits for reads as undefined and is skipped. Otherwise the stored resolver is
  // fulfilled with the class and its entry removed, since later calls to whenDefined() are
  // answered from the registry.
  if (pending->Get(context, key).ToLocal(&stored) && stored->IsObject()) {
    stored.As<v8::Promise::Resolver>()->Resolve(context, constructor).Check();
    pending->Delete(context, key).Check();
  }
}

void CustomElementRegistry_get_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "CustomElementRegistry", "get"};
  CustomElementRegistry* registry;
  std::string name;
  if (!RegistryAndName(info, ctx, &registry, &name))
    return;
  auto* def = static_cast<V8CustomElementDefinition*>(registry->Lookup(name));
  // For an unknown name the return value is left unset, which script sees as undefined.
  if (def)
    info.GetReturnValue().Set(def->constructor());
}

void CustomElementRegistry_whenDefined_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "CustomElementRegistry", "whenDefined"};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  CustomElementRegistry* registry;
  std::string name;
  if (!RegistryAndName(info, ctx, &registry, &name))
    return;
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  // The promise is made the return value before the outcome is known, so the rejecting, resolving
  // and waiting paths below can each simply return. Only the path with an earlier waiter replaces
  // it.
  info.GetReturnValue().Set(resolver->GetPromise());
  if (!CustomElement::IsValidName(name)) {
    resolver->Reject(context, bindings::CreateDOMException(
                                  isolate, DOMExceptionCode::kSyntaxError,
                                  bindings::ErrorPrefix(ctx) + "\"" + name +
                                      "\" is not a valid custom element name"))
        .Check();
    return;
  }
  if (auto* def = static_cast<V8CustomElementDefinition*>(registry->Lookup(name))) {
    resolver->Resolve(context, def->constructor()).Check();
    return;
  }
  v8::Local<v8::Map> pending = WhenDefinedMap(isolate, info.Holder());
  v8::Local<v8::String> key = bindings::V8String(isolate, name);
  v8::Local<v8::Value> existing;
  if (pending->Get(context, key).ToLocal(&existing) && existing->IsObject()) {
    // One promise per name.
    info.GetReturnValue().Set(existing.As<v8::Promise::Resolver>()->GetPromise());
    return;
  }
  // The resolver is stored under the name for define() to settle. If the name is never defined,
  // the promise stays pending.
  pending->Set(context, key, resolver).ToLocalChecked();
}

void CustomElementRegistry_upgrade_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "CustomElementRegistry", "upgrade"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* registry = bindings::ToImpl<CustomElementRegistry>(info.Holder());
  if (!registry)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  Node* root = nullptr;
  ArgContext ac{isolate, &ctx, 1};
  if (!bindings::ToInterface(ac, info[0], &kNodeWrapperTypeInfo, false, &root))
    return;
  // Elements are gathered first and upgraded afterwards, because upgrading runs page code that can
  // change the tree during the walk. The references keep an element alive even if an earlier
  // constructor removes it.
  std::vector<scoped_refptr<Element>> candidates;
  Node::ForEachShadowIncludingInclusiveDescendant(*root, [&](Node& n) {
    if (n.IsElementNode())
      candidates.emplace_back(static_cast<Element*>(&n));
  });
  for (auto& e : candidates) {
    // The state is read when the element's turn comes, not when it was gathered, so one that an
    // earlier constructor has already upgraded is passed over.
    if (e->custom_element_state() != CustomElementState::kUndefined)
      continue;
    if (CustomElementDefinition* def =
            registry->LookupFor(e->localName(), e->is_value()))
      def->RunUpgrade(*e);
  }
}

}  // namespace custom
}  // namespace blink
