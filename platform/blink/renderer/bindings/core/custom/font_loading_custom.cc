// FontFace's constructor (a source of text or bytes) and promises, and
// document.fonts: a set of faces with promises, events and iteration.
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/v8_dictionaries.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/css/font_face.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// A page cannot make its renderer hold what it likes.
constexpr size_t kMaxFontBytes = 64u << 20;

// Null means the exception has already been thrown, so callers only return. Each caller has to
// test the result before using it.
template <typename T>
T* Holder(const v8::FunctionCallbackInfo<v8::Value>& info) {
  T* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl) bindings::ThrowIllegalInvocation(info.GetIsolate());
  return impl;
}

// Builds a new array on each call, in the order of `faces`, so script can change the array without
// changing the list behind it.
v8::Local<v8::Array> FacesArray(v8::Isolate* isolate,
                                const std::vector<scoped_refptr<FontFace>>& faces) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(faces.size()));
  for (size_t i = 0; i < faces.size(); ++i) {
    // The cast to the ScriptWrappable base picks the ToV8() overload that takes a plain wrappable
    // pointer. Check() ends the process if the store fails, as it is not expected to on an array
    // made just above.
    array->Set(context, static_cast<uint32_t>(i),
               bindings::ToV8(isolate, static_cast<const ScriptWrappable*>(faces[i].get())))
        .Check();
  }
  return array;
}

// An array iterator over the set's faces as they are now (`pairs`: each
// as [face, face], as entries() of a set gives).
void Iterate(const v8::FunctionCallbackInfo<v8::Value>& info, bool pairs) {
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // This array is the snapshot: a face added to the set afterwards is not in it.
  v8::Local<v8::Array> faces = FacesArray(isolate, set->faces());
  // Without `pairs` the array of faces is itself what gets iterated.
  v8::Local<v8::Array> items = faces;
  if (pairs) {
    // Each face becomes a small array holding it twice, so faces a and b give [[a, a], [b, b]].
    items = v8::Array::New(isolate, static_cast<int>(faces->Length()));
    for (uint32_t i = 0; i < faces->Length(); ++i) {
      v8::Local<v8::Value> face = faces->Get(context, i).ToLocalChecked();
      v8::Local<v8::Value> pair[] = {face, face};
      items->Set(context, i, v8::Array::New(isolate, pair, 2)).Check();
    }
  }
  v8::Local<v8::Value> values;
  v8::Local<v8::Value> iterator;
  // The iterator comes from the array's own Symbol.iterator, which the page can replace. So the
  // lookup and the call may throw, and what is found may not be a function. In those cases no
  // value is returned, and an exception that was thrown stays pending.
  if (!items->Get(context, v8::Symbol::GetIterator(isolate)).ToLocal(&values) ||
      !values->IsFunction() ||
      !values.As<v8::Function>()->Call(context, items, 0, nullptr).ToLocal(&iterator))
    return;
  info.GetReturnValue().Set(iterator);
}

}  // namespace

namespace custom {

// Reads family, source and descriptors in that order and creates the face only when all three have
// converted.
void FontFace_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "FontFace")) return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "FontFace", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  std::string family;
  ArgContext family_ac{isolate, &ctx, 1};
  if (!bindings::ToDOMString(family_ac, info[0], &family)) return;
  // (CSSOMString or BufferSource): the bytes of a buffer or a view of
  // one, else a src descriptor's text.
  std::string source;
  // Optional, so that bytes can be told from text: an empty buffer gives a present but empty
  // string, while a text source leaves this unset and fills `source`.
  std::optional<std::string> data;
  v8::Local<v8::Value> value = info[1];
  // Only the part a view covers is taken: a Uint8Array of 10 bytes at offset 4 gives those 10
  // bytes, not the whole buffer under it.
  if (value->IsArrayBufferView()) {
    auto view = value.As<v8::ArrayBufferView>();
    // The length is checked before anything is allocated. The limit itself passes: 67108864 bytes
    // are accepted and one more throws.
    if (view->ByteLength() > kMaxFontBytes)
      return bindings::ThrowTypeError(isolate, "Failed to construct 'FontFace': The font is too large.");
    // CopyContents() writes into existing memory, so the string has to be at its full length
    // first.
    data.emplace(view->ByteLength(), '\0');
    view->CopyContents(data->data(), data->size());
  } else if (value->IsArrayBuffer()) {
    auto buffer = value.As<v8::ArrayBuffer>();
    if (buffer->ByteLength() > kMaxFontBytes)
      return bindings::ThrowTypeError(isolate, "Failed to construct 'FontFace': The font is too large.");
    // Copies the bytes, so the page may reuse or overwrite its buffer once the constructor has
    // returned.
    data.emplace(static_cast<const char*>(buffer->Data()), buffer->ByteLength());
  } else {
    // Whatever is not a buffer or a view is converted to a string, which can run the page's
    // toString() and throw.
    ArgContext source_ac{isolate, &ctx, 2};
    if (!bindings::ToDOMString(source_ac, value, &source)) return;
  }
  // Keeps its defaults when there is no third argument. An explicit undefined does reach the
  // converter.
  FontFaceDescriptors descriptors;
  ArgContext descriptors_ac{isolate, &ctx, 3};
  if (info.Length() > 2 &&
      !ConvertFontFaceDescriptors(descriptors_ac, info[2], &descriptors))
    return;
  // There may be no current window, and the face is then created with a null document.
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  scoped_refptr<FontFace> face = FontFace::Create(
      window ? window->document() : nullptr, family, source, std::move(data),
      descriptors);
  bindings::AssociateWithThis(info, face.get(), &kFontFaceWrapperTypeInfo);
}

// Starts the load and then returns the same promise that `loaded` gives, so script can wait on
// either one.
void FontFace_load_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  FontFace* face = Holder<FontFace>(info);
  if (!face) return;
  // Without a script state there is no context to make a promise in, and the call returns
  // undefined.
  ScriptState* state = ScriptState::Current(info.GetIsolate());
  if (!state) return;
  face->Load();
  info.GetReturnValue().Set(face->LoadedPromise(state));
}

// Only hands out the promise. Unlike load(), reading this does not start loading.
void FontFace_loaded_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  FontFace* face = Holder<FontFace>(info);
  if (!face) return;
  ScriptState* state = ScriptState::Current(info.GetIsolate());
  if (!state) return;
  info.GetReturnValue().Set(face->LoadedPromise(state));
}

void FontFaceSet_add_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FontFaceSet", "add"};
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  FontFace* face = nullptr;
  ArgContext ac{isolate, &ctx, 1};
  // On failure the exception is pending and the set has not been touched.
  if (!bindings::ToInterface(ac, info[0], &kFontFaceWrapperTypeInfo, false, &face))
    return;
  set->add(face);
  // Returning the receiver lets calls be chained, as in fonts.add(a).add(b).
  info.GetReturnValue().Set(info.Holder());
}

void FontFaceSet_forEach_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FontFaceSet", "forEach"};
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Function> callback;
  ArgContext ac{isolate, &ctx, 1};
  // A missing argument reads as undefined in V8, so this conversion also covers forEach() with no
  // arguments and no count is needed.
  if (!bindings::ToFunction(ac, info[0], &callback)) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The faces as they are when it starts: callbacks may change the set.
  std::vector<scoped_refptr<FontFace>> faces = set->faces();
  // The copied vector holds a reference to each face, so one that a callback removes from the set
  // stays alive until the loop is done.
  for (const auto& face : faces) {
    v8::Local<v8::Value> wrapper =
        bindings::ToV8(isolate, static_cast<const ScriptWrappable*>(face.get()));
    // The face is passed as both value and key, as a Set's forEach() does, followed by the set
    // itself.
    v8::Local<v8::Value> args[] = {wrapper, wrapper, info.Holder()};
    // An empty result means the callback threw: the loop stops and leaves the exception for the
    // caller. info[1] is the callback's `this`, undefined when not given.
    if (callback->Call(context, info[1], 3, args).IsEmpty()) return;
  }
}

void FontFaceSet_values_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Iterate(info, false);
}

// A set has no keys apart from its values, so this is the same iteration as values().
void FontFaceSet_keys_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Iterate(info, false);
}

void FontFaceSet_entries_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Iterate(info, true);
}

// The signature makes V8 refuse receivers not made from this template before the callback runs,
// and DontEnum keeps the symbol out of enumeration. As the callback is shared, a change to
// values() changes for...of too.
void FontFaceSet_Install(v8::Isolate* isolate,
                         v8::Local<v8::FunctionTemplate> templ) {
  // for...of goes through values().
  templ->PrototypeTemplate()->Set(
      v8::Symbol::GetIterator(isolate),
      v8::FunctionTemplate::New(isolate, FontFaceSet_values_Method,
                                v8::Local<v8::Value>(),
                                v8::Signature::New(isolate, templ)),
      v8::DontEnum);
}

// The (font, text = " ") arguments of load() and check(); false when one
// threw.
static bool ReadFontAndText(const v8::FunctionCallbackInfo<v8::Value>& info,
                            const ExceptionContext& ctx, std::string* font,
                            std::string* text) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  // The default goes in before the conversion and is overwritten only by a real second argument:
  // with one argument, or with undefined as the second, the text is a single space.
  text->assign(1, ' ');
  ArgContext font_ac{isolate, &ctx, 1}, text_ac{isolate, &ctx, 2};
  if (!bindings::ToDOMString(font_ac, info[0], font)) return false;
  // True at once when there is no text to convert; otherwise the result is that of the conversion.
  return info.Length() < 2 || info[1]->IsUndefined() ||
         bindings::ToDOMString(text_ac, info[1], text);
}

void FontFaceSet_load_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FontFaceSet", "load"};
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  std::string font, text;
  // The arguments are read before the promise is begun, so a failed conversion leaves the call as
  // an exception with no promise left unsettled.
  if (!ReadFontAndText(info, ctx, &font, &text)) return;
  // The shared pointer is bound into the callback below, which keeps the resolver and the
  // context's handle alive until the load reports back.
  std::shared_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  set->Load(font, text,
            base::BindOnce(
                [](std::shared_ptr<PendingPromise> pending,
                   std::optional<std::vector<scoped_refptr<FontFace>>> faces) {
                  // The callback may run with no script on the stack, so it opens its own handle
                  // scope before making any local handle, and settles the promise inside the
                  // context the call came from.
                  v8::HandleScope scope(pending->isolate);
                  v8::Local<v8::Context> context = pending->context.Get(pending->isolate);
                  RunInContext(context, [&] {
                    v8::Local<v8::Promise::Resolver> resolver =
                        pending->resolver.Get(pending->isolate);
                    // There are two ways to fail. No list at all means the font string could not
                    // be read, a SyntaxError; a list with a failed face in it is a NetworkError.
                    // An empty list is neither and resolves with an empty array.
                    bool failed = !faces;
                    // The empty vector stands in when there is no list, so that the loop never
                    // dereferences an unset optional.
                    for (const auto& face : faces ? *faces : std::vector<scoped_refptr<FontFace>>())
                      failed = failed || face->failed();
                    if (failed) {
                      resolver
                          ->Reject(context, bindings::CreateDOMException(
                                                pending->isolate,
                                                faces ? DOMExceptionCode::kNetworkError
                                                      : DOMExceptionCode::kSyntaxError,
                                                faces ? "A font face could not be loaded."
                                                      : "The font could not be read."))
                          .Check();
                    } else {
                      // Reading *faces is sound only in this branch, because an unset list has
                      // already made `failed` true.
                      resolver->Resolve(context, FacesArray(pending->isolate, *faces)).Check();
                    }
                  });
                },
                pending));
}

void FontFaceSet_check_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FontFaceSet", "check"};
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  v8::Isolate* isolate = info.GetIsolate();
  std::string font, text;
  if (!ReadFontAndText(info, ctx, &font, &text)) return;
  // Kept apart from the result, since false is a proper answer from check(): `bad` says the font
  // string itself was not understood.
  bool bad = false;
  bool loaded = set->check(font, text, &bad);
  // Tested before `loaded` is used, so an unreadable font throws instead of returning false.
  if (bad) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kSyntaxError,
        "Failed to execute 'check' on 'FontFaceSet': Could not resolve '" +
            font + "' as a font.");
    return;
  }
  info.GetReturnValue().Set(loaded);
}

// Returns whatever ReadyPromise() gives for the current script state, or undefined when there is
// no such state.
void FontFaceSet_ready_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  FontFaceSet* set = Holder<FontFaceSet>(info);
  if (!set) return;
  ScriptState* state = ScriptState::Current(info.GetIsolate());
  if (!state) return;
  info.GetReturnValue().Set(set->ReadyPromise(state));
}

void FontFaceSetLoadEvent_fontfaces_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* event = Holder<FontFaceSetLoadEvent>(info);
  if (!event) return;
  // A new array on every read, so two reads of fontfaces are not === to each other even though
  // they list the same faces.
  v8::Local<v8::Array> faces = FacesArray(info.GetIsolate(), event->fontfaces());
  // Freezing has to come after filling, since a frozen array refuses new elements.
  faces->SetIntegrityLevel(info.GetIsolate()->GetCurrentContext(),
                           v8::IntegrityLevel::kFrozen)
      .Check();
  info.GetReturnValue().Set(faces);
}

// Wraps the set the document holds; the cast is for the same ToV8() overload that FacesArray()
// uses.
void Document_fonts_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = Holder<Document>(info);
  if (!document) return;
  info.GetReturnValue().Set(bindings::ToV8(
      info.GetIsolate(), static_cast<const ScriptWrappable*>(document->fonts())));
}

}  // namespace custom
}  // namespace blink
