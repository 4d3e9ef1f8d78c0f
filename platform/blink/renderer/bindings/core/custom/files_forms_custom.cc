// Files, file readers, blob URLs and form data: the parts that take unions
// of strings and blobs or give buffers.
#include <cstring>

#include "base/time/time.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/blob_parts.h"
#include "blink/renderer/bindings/core/custom/pair_iterable.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fileapi/file.h"
#include "blink/renderer/core/fileapi/file_reader.h"
#include "blink/renderer/core/fileapi/public_url_manager.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/form_data.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/forms/validity_state.h"
#include "blink/renderer/core/workers/worker_thread.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Handed to pair_iterable::ForEach together with the pairs. The ExceptionContexts further down
// spell the interface name out for themselves, so a change here does not reach their messages.
constexpr char kFormDataName[] = "FormData";

// Copies the bytes into a new buffer of exactly their length, so script that writes to the buffer
// does not touch the string they came from.
v8::Local<v8::ArrayBuffer> NewArrayBuffer(v8::Isolate* isolate,
                                          std::string_view bytes) {
  v8::Local<v8::ArrayBuffer> buffer =
      v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty buffer may have no backing memory at all, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (!bytes.empty())
    memcpy(buffer->Data(), bytes.data(), bytes.size());
  return buffer;
}

// A FormData entry's value as script sees it: a string or its File.
v8::Local<v8::Value> EntryValue(v8::Isolate* isolate,
                                const FormData::Entry& entry) {
  // The file decides: when there is one, the entry's string value is not looked at.
  if (entry.file)
    return bindings::ToV8(isolate, entry.file.get());
  return bindings::V8String(isolate, entry.value);
}

// Converts every entry up front, in the order of entries(). A repeated name is not merged: a=1 and
// a=2 give two pairs, both named "a".
pair_iterable::ValuePairs FormDataPairs(v8::Isolate* isolate,
                                        const FormData& data) {
  pair_iterable::ValuePairs pairs;
  for (const auto& entry : data.entries())
    pairs.emplace_back(entry.name, EntryValue(isolate, entry));
  return pairs;
}

// Installed by FormData_Install. The iterator is given pairs built at this call, not the
// FormData's own list.
void FormDataIterate(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* data = bindings::ToImpl<FormData>(info.Holder());
  // A null impl means the receiver is not a FormData, as when script calls the function on some
  // other object. The methods below open with the same test, before they look at an argument.
  if (!data)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  pair_iterable::ReturnIterator(info, FormDataPairs(info.GetIsolate(), *data));
}

// The pairs are complete before the first callback can run, so a callback that appends or deletes
// entries does not disturb the list being walked.
void FormDataForEach(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* data = bindings::ToImpl<FormData>(info.Holder());
  if (!data)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  pair_iterable::ForEach(info, FormDataPairs(info.GetIsolate(), *data),
                         kFormDataName);
}

// The (name, value[, filename]) of append() and set(): a blob value with
// a filename, or any value as a string.
bool ReadEntry(const v8::FunctionCallbackInfo<v8::Value>& info,
               const ExceptionContext& ctx, FormData::Entry* entry) {
  v8::Isolate* isolate = info.GetIsolate();
  // The count is checked before any conversion, since a conversion can run script: append("a")
  // throws for 1 argument of 2 without converting the name.
  if (info.Length() < 2) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
    return false;
  }
  // Here and below, false means an exception is already pending, so callers return without
  // throwing another.
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &entry->name))
    return false;
  // The blob test comes first because any other value would also convert to a string. A value that
  // is not a blob throws nothing here and goes on to the string case.
  if (auto* blob = static_cast<Blob*>(
          WrapperStore::ToScriptWrappable(info[1], &kBlobWrapperTypeInfo))) {
    // Optional, so that no filename differs from an empty one: append("f", blob) leaves it unset,
    // append("f", blob, "") passes an empty string on. An explicit undefined counts as not given.
    std::optional<std::string> filename;
    if (info.Length() > 2 && !info[2]->IsUndefined()) {
      std::string s;
      if (!bindings::ToDOMString({isolate, &ctx, 3}, info[2], &s))
        return false;
      filename = std::move(s);
    }
    *entry = FormData::MakeBlobEntry(std::move(entry->name), blob, filename);
    // The name was moved out of the entry and came back inside the new one that replaced it, so
    // the caller sees a complete entry again.
    return true;
  }
  // A filename goes only with a blob: append("a", "b", "c") throws, while append("a", "b",
  // undefined) is read as two arguments.
  if (info.Length() > 2 && !info[2]->IsUndefined()) {
    // The message blames parameter 2 although the third argument brought us here: with a filename
    // present, the value has to be a blob.
    bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "parameter 2 is not of type 'Blob'.");
    return false;
  }
  // Only the string is filled in. The file stays unset, and that is what later makes EntryValue()
  // give script a string.
  return bindings::ToDOMString({isolate, &ctx, 2}, info[1], &entry->value);
}

// append() and set(): the entry read from the arguments, handed to `add`.
void AddEntry(const v8::FunctionCallbackInfo<v8::Value>& info,
              const ExceptionContext& ctx,
              void (FormData::*add)(FormData::Entry)) {
  // `add` is a pointer to the member function that stores the entry, so append() and set() share
  // the reading of arguments and differ only in how the entry goes in.
  auto* data = bindings::ToImpl<FormData>(info.Holder());
  if (!data)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  FormData::Entry entry;
  // The entry is handed over only once every argument has converted, so a call that throws adds
  // nothing.
  if (ReadEntry(info, ctx, &entry))
    (data->*add)(std::move(entry));
}

// get() (the first value of the name, or null) and getAll() (an array).
void ReturnEntries(const v8::FunctionCallbackInfo<v8::Value>& info,
                   const ExceptionContext& ctx, bool all) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* data = bindings::ToImpl<FormData>(info.Holder());
  if (!data)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string name;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &name))
    return;
  if (!all) {
    // The pointer is into the FormData's own entries, so it is turned into a script value at once
    // and not kept.
    const FormData::Entry* entry = data->Get(name);
    // An absent name gives null here, whereas getAll() gives an empty array for it.
    if (!entry)
      return info.GetReturnValue().SetNull();
    return info.GetReturnValue().Set(EntryValue(isolate, *entry));
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> out = v8::Array::New(isolate);
  uint32_t i = 0;
  // Matches keep the order GetAll() gives them, at indices 0, 1, 2 and on. With no match the loop
  // does not run and the array stays empty.
  for (const FormData::Entry* entry : data->GetAll(name))
    out->Set(context, i++, EntryValue(isolate, *entry)).Check();
  info.GetReturnValue().Set(out);
}

// The validity of the control `info` is called on, a new object each time.
template <typename T>
void ReturnValidity(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // T has to be the class whose getter this serves, since ToImpl<T> is what turns away a receiver
  // of another kind.
  auto* control = bindings::ToImpl<T>(info.Holder());
  if (!control)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // What validity() returns is a temporary that lasts to the end of this statement, so the wrapper
  // has to be made within it. Keeping the raw pointer for a later line could leave it dangling.
  info.GetReturnValue().Set(bindings::ToV8(info.GetIsolate(), control->validity().get()));
}

}  // namespace

namespace custom {

// These validity getters differ only in the class given to ReturnValidity(). Another control needs
// its own instantiation, because the receiver check depends on the exact type.
void HTMLInputElement_validity_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnValidity<HTMLInputElement>(info);
}
void HTMLTextAreaElement_validity_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnValidity<HTMLTextAreaElement>(info);
}
void HTMLSelectElement_validity_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnValidity<HTMLSelectElement>(info);
}
void HTMLButtonElement_validity_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnValidity<HTMLButtonElement>(info);
}

// Converts the arguments from left to right and creates the File last, so a failure on the way
// leaves an exception pending and no File.
void File_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "File"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "File", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  // The parts are flattened into one run of bytes here, so the File does not depend on later
  // changes to the array it was given.
  std::string bytes;
  if (!BlobPartsToBytes({isolate, &ctx, 1}, info[0], &bytes))
    return;
  std::string name;
  if (!bindings::ToDOMString({isolate, &ctx, 2}, info[1], &name))
    return;
  std::string type;
  // The default is the current time, set before the options are read and replaced only if
  // lastModified is given: {type: "text/plain"} keeps now, {lastModified: 0} gives 0.
  int64_t last_modified = base::Time::Now().InMillisecondsSinceUnixEpoch();
  // Null and undefined both stand for no options, which leaves the type empty and the time at its
  // default.
  if (info.Length() > 2 && !info[2]->IsNullOrUndefined()) {
    v8::Local<v8::Value> v;
    // Names the member and its dictionary as well as the argument, so that an error can say which
    // part of the options was wrong.
    ArgContext tc{isolate, &ctx, 3, "type", "FilePropertyBag"};
    if (!bindings::DictionaryGet(tc, info[2], "type", &v))
      return;
    if (!v->IsUndefined() && !bindings::ToDOMString(tc, v, &type))
      return;
    // Reading a member can run a getter of the page's, so the order, type before lastModified, is
    // visible to script and should be kept.
    ArgContext mc{isolate, &ctx, 3, "lastModified", "FilePropertyBag"};
    if (!bindings::DictionaryGet(mc, info[2], "lastModified", &v))
      return;
    if (!v->IsUndefined() && !bindings::ToInt64(mc, v, &last_modified))
      return;
  }
  scoped_refptr<File> file =
      File::Create(std::move(bytes), std::move(name), type, last_modified);
  // Ties the new File to the object that `new` is constructing. It comes last so that the object
  // gets an impl only when everything before it has worked.
  bindings::AssociateWithThis(info, file.get(), &kFileWrapperTypeInfo);
}

// Strings and null are returned straight away. An ArrayBuffer is cached on the wrapper, because
// script can compare two reads with === and can write into the buffer.
void FileReader_result_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* reader = bindings::ToImpl<FileReader>(info.Holder());
  if (!reader)
    return bindings::ThrowIllegalInvocation(isolate);
  switch (reader->result_kind()) {
    case FileReader::ResultKind::kNull:
      info.GetReturnValue().SetNull();
      return;
    case FileReader::ResultKind::kString:
      info.GetReturnValue().Set(bindings::V8String(isolate, reader->result_data()));
      return;
    // The one kind that leaves the switch, for the cache below.
    case FileReader::ResultKind::kArrayBuffer:
      break;
  }
  // The same buffer on every read of the same result.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // ForApi gives the same key for the same name throughout the isolate, so each call finds what an
  // earlier one stored. Private properties cannot be seen by script.
  v8::Local<v8::Private> buffer_key = v8::Private::ForApi(
      isolate, bindings::V8AtomicString(isolate, "FileReader#result"));
  v8::Local<v8::Private> generation_key = v8::Private::ForApi(
      isolate, bindings::V8AtomicString(isolate, "FileReader#generation"));
  v8::Local<v8::Object> holder = info.Holder();
  v8::Local<v8::Value> generation;
  v8::Local<v8::Value> cached;
  // A hit needs a stored generation equal to the reader's. If the first read stored 3, later reads
  // return that buffer until the reader moves to 4, when a new one is made. Before the first read
  // the property is undefined and fails the IsUint32() test.
  if (holder->GetPrivate(context, generation_key).ToLocal(&generation) &&
      generation->IsUint32() &&
      generation.As<v8::Uint32>()->Value() == reader->result_generation() &&
      holder->GetPrivate(context, buffer_key).ToLocal(&cached) &&
      cached->IsArrayBuffer()) {
    info.GetReturnValue().Set(cached);
    return;
  }
  // The buffer is a copy of the result, so what script writes shows on later reads through the
  // cached buffer but does not change the reader's own data.
  v8::Local<v8::ArrayBuffer> buffer = NewArrayBuffer(isolate, reader->result_data());
  // Buffer and generation are stored together. Updating only one would either return an old result
  // as new or rebuild the buffer on every read.
  holder->SetPrivate(context, buffer_key, buffer).Check();
  holder->SetPrivate(context, generation_key,
                     v8::Integer::NewFromUnsigned(isolate, reader->result_generation()))
      .Check();
  info.GetReturnValue().Set(buffer);
}

// The origin blob: URLs are made for and revoked by: the window's, or the
// worker's (a worker's blob: URLs were opaque, so its own nested workers
// and fetches of them were refused).
static url::Origin CurrentBlobOrigin(v8::Isolate* isolate) {
  ScriptState* state = ScriptState::Current(isolate);
  LocalDOMWindow* window = state ? state->window() : nullptr;
  if (window && window->frame()) return window->frame()->origin();
  // The worker is asked only when there is no window at all. A window that has lost its frame goes
  // on to the origin below.
  if (!window) {
    if (WorkerThread* worker = WorkerThread::Current()) return worker->info().origin;
  }
  // A default Origin is opaque and equals no other origin, not even another default one.
  return url::Origin();
}

// Registers the blob under the origin of the calling context, the same origin that
// revokeObjectURL() later tests against.
void URL_createObjectURL_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "URL",
                                    "createObjectURL"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  Blob* blob = nullptr;
  if (!bindings::ToInterface({isolate, &ctx, 1}, info[0], &kBlobWrapperTypeInfo,
                             false, &blob))
    return;
  // The registry is given a reference of its own rather than the raw pointer, which is only
  // borrowed from the argument's wrapper.
  info.GetReturnValue().Set(bindings::V8String(
      isolate, PublicURLManager::Register(CurrentBlobOrigin(isolate),
                                          scoped_refptr<Blob>(blob))));
}

void URL_revokeObjectURL_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "URL",
                                    "revokeObjectURL"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string url;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &url))
    return;
  // Only the origin that made a URL may revoke it.
  const url::Origin origin = CurrentBlobOrigin(isolate);
  // A URL that does not resolve for this origin, whether unknown, already revoked or made by
  // another, is passed over silently: script gets no exception.
  if (PublicURLManager::Resolve(GURL(url), origin))
    PublicURLManager::Revoke(url);
}

void FormData_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "FormData"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "FormData", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  // Both stay null when the argument is left out, and FormData::Create() is then called with null.
  HTMLFormElement* form = nullptr;
  HTMLElement* submitter = nullptr;
  // Only undefined counts as a missing form. new FormData(null) goes through the conversion like
  // any other value.
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !bindings::ToInterface({isolate, &ctx, 1}, info[0],
                             &kHTMLFormElementWrapperTypeInfo, false, &form))
    return;
  // The submitter may also be null: new FormData(form, null) is the same as new FormData(form).
  if (info.Length() > 1 && !info[1]->IsNullOrUndefined() &&
      !bindings::ToInterface({isolate, &ctx, 2}, info[1],
                             &kHTMLElementWrapperTypeInfo, false, &submitter))
    return;
  // Create() reports failure through `es`, not through V8. It has to be turned into a script
  // exception before `data` is used, and a true result means one was thrown.
  ExceptionState es;
  scoped_refptr<FormData> data = FormData::Create(form, submitter, es);
  if (bindings::ReportException(isolate, ctx, es))
    return;
  bindings::AssociateWithThis(info, data.get(), &kFormDataWrapperTypeInfo);
}

// Puts the iteration functions on the template, so they are there for objects later made from it.
// They are given directly, with no entry point of their own in this namespace.
void FormData_Install(v8::Isolate* isolate,
                      v8::Local<v8::FunctionTemplate> templ) {
  pair_iterable::Install(isolate, templ, FormDataIterate, FormDataForEach);
}

// Adds beside entries of the same name. The work is in AddEntry(), and only the member function
// passed differs from set().
void FormData_append_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FormData", "append"};
  AddEntry(info, ctx, &FormData::AppendEntry);
}

void FormData_set_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FormData", "set"};
  AddEntry(info, ctx, &FormData::Set);
}

// The final false asks ReturnEntries() for one value or null; getAll() passes true for an array.
void FormData_get_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FormData", "get"};
  ReturnEntries(info, ctx, false);
}

void FormData_getAll_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "FormData", "getAll"};
  ReturnEntries(info, ctx, true);
}

void FormDataEvent_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "FormDataEvent"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "FormDataEvent", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  // Both arguments are required, unlike in many event constructors, because the dictionary has to
  // carry the formData.
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  std::string type;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &type))
    return;
  EventInit init;
  // Each row points into `init`, so the loop writes the flags in place. The rows are read in this
  // order, which getters on the dictionary can observe.
  struct Flag {
    const char* name;
    bool* out;
  } flags[] = {{"bubbles", &init.bubbles},
               {"cancelable", &init.cancelable},
               {"composed", &init.composed}};
  for (const Flag& flag : flags) {
    ArgContext ac{isolate, &ctx, 2, flag.name, "FormDataEventInit"};
    v8::Local<v8::Value> v;
    if (!bindings::DictionaryGet(ac, info[1], flag.name, &v))
      return;
    // An absent flag keeps the default EventInit gave it: {bubbles: true} changes only bubbles.
    if (!v->IsUndefined() && !bindings::ToBoolean(ac, v, flag.out))
      return;
  }
  ArgContext fc{isolate, &ctx, 2, "formData", "FormDataEventInit"};
  v8::Local<v8::Value> v;
  if (!bindings::DictionaryGet(fc, info[1], "formData", &v))
    return;
  // There is no test for undefined as there is for the flags. A missing formData is handed to
  // ToInterface() like any other value, and the event is built only if that succeeds.
  FormData* data = nullptr;
  if (!bindings::ToInterface(fc, v, &kFormDataWrapperTypeInfo, false, &data))
    return;
  // The event receives its own reference to the FormData, whose raw pointer came from the script's
  // wrapper.
  scoped_refptr<FormDataEvent> event =
      FormDataEvent::Create(type, init, scoped_refptr<FormData>(data));
  bindings::AssociateWithThis(info, event.get(), &kFormDataEventWrapperTypeInfo);
}

}  // namespace custom
}  // namespace blink
