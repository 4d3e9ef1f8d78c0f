// The native half that the script half of IndexedDB stands on: ids, the
// calls to the browser, structured clones of values and the delivery of
// the browser's answers, each in a task of its own (microtasks run after
// each, as after any event).
#include "blink/renderer/core/indexeddb/indexed_db_bindings.h"

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"
#include "blink/renderer/core/indexeddb/indexed_db_script.h"

namespace blink {

namespace {

// Handed to InstallScriptHalf together with its length, which std::size takes from the array, so a
// name added here needs no count changed elsewhere.
const char* const kGlobals[] = {
    "indexedDB",        "IDBFactory",     "IDBDatabase",
    "IDBTransaction",   "IDBRequest",     "IDBOpenDBRequest",
    "IDBObjectStore",   "IDBIndex",       "IDBCursor",
    "IDBCursorWithValue", "IDBKeyRange",  "IDBVersionChangeEvent",
};

// The IndexedDB state of one context; goes after the context.
class ContextState : public IDBBackend::Owner {
 public:
  // The object owns itself: it is made with new in InstallIndexedDB and deleted by Gone. The
  // context handle is weak, because a strong one would keep the context alive and Gone would never
  // run.
  ContextState(v8::Local<v8::Context> context, IDBBackendFinder finder)
      : isolate_(context->GetIsolate()),
        context_(isolate_, context),
        finder_(finder) {
    context_.SetWeak(this, &ContextState::Gone, v8::WeakCallbackType::kParameter);
  }

  v8::Isolate* isolate() const { return isolate_; }
  v8::Local<v8::Context> context() const { return context_.Get(isolate_); }
  // For callbacks that may outlive the context: the pointer turns null once this object is
  // deleted.
  base::WeakPtr<ContextState> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  // The finder is asked on each call and its answer is not kept, so a frame that has since been
  // detached is noticed. Null means that there is no storage to talk to, or that the context is
  // gone.
  IDBBackend* backend() {
    if (context_.IsEmpty()) return nullptr;
    return finder_(context());
  }
  // The global keeps the handler; this only reaches it.
  void SetHandler(v8::Local<v8::Function> handler) {
    handler_.Reset(isolate_, handler);
    // A strong handle here would keep the function alive, and through it the context, so neither
    // could be collected. The private property set below ties the function's life to the global
    // object instead.
    handler_.SetWeak();
    v8::Local<v8::Context> context = this->context();
    context->Global()
        ->SetPrivate(context,
                     v8::Private::ForApi(isolate_, bindings::V8String(isolate_, "kestrune:indexeddb-handler")),
                     handler)
        .Check();
  }

  // Calls `function` with `args` as a task of its own would.
  void Call(v8::Local<v8::Function> function, int argc,
            v8::Local<v8::Value> argv[]) {
    // Between the two passes of Gone this object still exists but its handles are empty; a call
    // arriving then is dropped.
    if (context_.IsEmpty()) return;
    bindings::InvokeAndReport(context(), function, v8::Undefined(isolate_),
                              argc, argv);
  }
  // Tells the handler that the event has been delivered. This is a separate call after the event's
  // own, so microtasks queued by the event can run before it.
  void TaskEnd() {
    if (handler_.IsEmpty()) return;
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Value> argv[] = {bindings::V8String(isolate_, "taskend")};
    Call(handler_.Get(isolate_), 1, argv);
  }

  // IDBBackend::Owner:
  void OnEvent(const IDBEventData& event) override {
    // An event that comes before the script has set its handler, or after the context went, is
    // dropped and not kept for later.
    if (handler_.IsEmpty() || context_.IsEmpty()) return;
    // Events arrive from the browser with no script on the stack, so there may be no handle scope
    // to hold the locals made here.
    v8::HandleScope scope(isolate_);
    // Script numbers are doubles, so versions and ids pass exactly up to 2^53.
    auto number = [&](uint64_t n) {
      return v8::Number::New(isolate_, static_cast<double>(n)).As<v8::Value>();
    };
    auto text = [&](const std::string& s) {
      return bindings::V8String(isolate_, s).As<v8::Value>();
    };
    // The handler gets six arguments whatever the kind: kind, id, then up to four that depend on
    // the kind. Unused ones stay undefined, as for "forcedclose", which needs the id alone. The
    // script reads them by position, so the order in each branch must match what it expects.
    v8::Local<v8::Value> argv[6] = {
        text(event.kind), number(static_cast<uint64_t>(event.id)),
        v8::Undefined(isolate_), v8::Undefined(isolate_),
        v8::Undefined(isolate_), v8::Undefined(isolate_)};
    if (event.kind == "blocked" || event.kind == "versionchange") {
      argv[2] = number(event.old_version);
      argv[3] = number(event.new_version);
    } else if (event.kind == "upgradeneeded") {
      // Here the transaction id comes first and moves the versions one place on: an upgrade from 1
      // to 2 has 1 in argv[3] and 2 in argv[4], while "blocked" has them in argv[2] and argv[3].
      argv[2] = v8::Number::New(isolate_, static_cast<double>(event.transaction));
      argv[3] = number(event.old_version);
      argv[4] = number(event.new_version);
      argv[5] = text(event.metadata);
    } else if (event.kind == "done") {
      argv[2] = text(event.error_name);
      argv[3] = text(event.error_message);
      // RequestDone put the resulting version into `new_version`.
      argv[4] = number(event.new_version);
      argv[5] = text(event.metadata);
    } else if (event.kind == "transactiondone") {
      argv[2] = text(event.error_name);
      argv[3] = text(event.error_message);
    }
    argv[1] = v8::Number::New(isolate_, static_cast<double>(event.id));
    Call(handler_.Get(isolate_), 6, argv);
    // The handler may have changed or gone during the call, so TaskEnd looks at the handle again.
    TaskEnd();
  }

 private:
  // V8 calls this during garbage collection, when the first pass may do little more than reset
  // handles; the weak handle has to be reset here. Deleting waits for the second pass, which also
  // ends all weak pointers to this object.
  static void Gone(const v8::WeakCallbackInfo<ContextState>& info) {
    ContextState* self = info.GetParameter();
    self->context_.Reset();
    self->handler_.Reset();
    info.SetSecondPassCallback(
        [](const v8::WeakCallbackInfo<ContextState>& info) {
          delete info.GetParameter();
        });
  }

  v8::Isolate* const isolate_;
  v8::Global<v8::Context> context_;
  v8::Global<v8::Function> handler_;
  const IDBBackendFinder finder_;
  base::WeakPtrFactory<ContextState> weak_factory_{this};
};

// Valid for the functions made in InstallIndexedDB, whose data is the External holding the state.
// A function keeps its context alive, and the state lives at least as long as the context.
ContextState* StateOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<ContextState*>(info.Data().As<v8::External>()->Value());
}

// Leaves an exception pending; the caller has to return to script without doing more.
void Throw(v8::Isolate* isolate, const char* message) {
  isolate->ThrowException(
      v8::Exception::TypeError(bindings::V8String(isolate, message)));
}

// Keys cross the script boundary as strings with one character per byte, U+0000 to U+00FF. A value
// that is not a string, or has a character above U+00FF, gives an empty string, so a bad key
// cannot be told from an empty one here.
std::string Bytes(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (!value->IsString()) return std::string();
  v8::Local<v8::String> text = value.As<v8::String>();
  if (!text->ContainsOnlyOneByte()) return std::string();
  std::string out(static_cast<size_t>(text->Length()), '\0');
  // The length is passed explicitly and no terminator is written, so zero bytes inside a key
  // survive.
  text->WriteOneByte(isolate, reinterpret_cast<uint8_t*>(out.data()), 0,
                     text->Length(), v8::String::NO_NULL_TERMINATION);
  return out;
}

// The reverse of Bytes: byte FF becomes the character U+00FF, with no UTF-8 decoding.
// ToLocalChecked ends the process if V8 cannot make the string, for instance when it is too long.
v8::Local<v8::String> FromBytes(v8::Isolate* isolate, const std::string& bytes) {
  return v8::String::NewFromOneByte(
             isolate, reinterpret_cast<const uint8_t*>(bytes.data()),
             v8::NewStringType::kNormal, static_cast<int>(bytes.size()))
      .ToLocalChecked();
}

v8::Local<v8::ArrayBuffer> BufferOf(v8::Isolate* isolate, const std::string& bytes) {
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty buffer's data pointer may be null, which memcpy must not be given even for a length
  // of 0.
  if (!bytes.empty())
    memcpy(buffer->GetBackingStore()->Data(), bytes.data(), bytes.size());
  return buffer;
}

// The bytes are copied, so script that writes to the buffer afterwards does not change an
// operation already made. Anything but an ArrayBuffer gives an empty string.
std::string BufferBytes(v8::Local<v8::Value> value) {
  if (!value->IsArrayBuffer()) return std::string();
  std::shared_ptr<v8::BackingStore> store =
      value.As<v8::ArrayBuffer>()->GetBackingStore();
  return std::string(static_cast<const char*>(store->Data()), store->ByteLength());
}

// Fractions are cut off, so 3.7 becomes 3. A conversion that throws counts as 0.
int64_t IntOf(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  return static_cast<int64_t>(value->NumberValue(context).FromMaybe(0));
}

// A read that throws, as a getter can, gives undefined, so callers need not handle an empty
// handle.
v8::Local<v8::Value> At(v8::Local<v8::Context> context, v8::Local<v8::Array> array,
                        uint32_t index) {
  v8::Local<v8::Value> value;
  if (!array->Get(context, index).ToLocal(&value))
    return v8::Undefined(context->GetIsolate());
  return value;
}

// Reads one operation from a script array by position, 0 to 13. The script that builds these
// arrays must keep the same order, since a shifted entry is not noticed but converted to the wrong
// field.
mojom::IDBOperationPtr ToOperation(v8::Isolate* isolate,
                                   v8::Local<v8::Context> context,
                                   v8::Local<v8::Value> value) {
  auto op = std::make_unique<mojom::IDBOperation>();
  // The default operation is returned and not null, so the list that Execute builds keeps one
  // entry per script entry.
  if (!value->IsArray()) return op;
  v8::Local<v8::Array> a = value.As<v8::Array>();
  op->kind = static_cast<int32_t>(IntOf(context, At(context, a, 0)));
  op->store = IntOf(context, At(context, a, 1));
  op->index = IntOf(context, At(context, a, 2));
  // These four are byte strings and go through Bytes, while the names further down are ordinary
  // text and go through ToStdString. Swapping the two would garble bytes above 7F.
  op->key = Bytes(isolate, At(context, a, 3));
  op->upper = Bytes(isolate, At(context, a, 4));
  op->position = Bytes(isolate, At(context, a, 5));
  op->primary = Bytes(isolate, At(context, a, 6));
  op->flags = static_cast<uint32_t>(IntOf(context, At(context, a, 7)));
  op->count = static_cast<uint32_t>(IntOf(context, At(context, a, 8)));
  op->skip = static_cast<uint32_t>(IntOf(context, At(context, a, 9)));
  op->value = BufferBytes(At(context, a, 10));
  op->name = bindings::ToStdString(isolate, At(context, a, 11));
  op->key_path = bindings::ToStdString(isolate, At(context, a, 12));
  // Index keys come as pairs of an index id and an array of encoded keys. [[4, ["a", "b"]], 7]
  // gives one entry for index 4 with two keys; the 7 is no array and is skipped.
  v8::Local<v8::Value> keys = At(context, a, 13);
  if (keys->IsArray()) {
    v8::Local<v8::Array> list = keys.As<v8::Array>();
    for (uint32_t i = 0; i < list->Length(); ++i) {
      v8::Local<v8::Value> pair = At(context, list, i);
      if (!pair->IsArray()) continue;
      auto entry = std::make_unique<mojom::IDBIndexKeys>();
      entry->index = IntOf(context, At(context, pair.As<v8::Array>(), 0));
      v8::Local<v8::Value> encoded = At(context, pair.As<v8::Array>(), 1);
      // A pair without a key array is still passed on, as an index with no keys.
      if (encoded->IsArray()) {
        v8::Local<v8::Array> items = encoded.As<v8::Array>();
        for (uint32_t j = 0; j < items->Length(); ++j)
          entry->keys.push_back(Bytes(isolate, At(context, items, j)));
      }
      op->index_keys.push_back(std::move(entry));
    }
  }
  return op;
}

// The caller must have entered `context`, since the arrays made here belong to the current one.
// Each outcome becomes [error name, error message, key, number, records], and each record [key,
// primary, value].
v8::Local<v8::Array> ToOutcomes(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                std::vector<mojom::IDBOutcomePtr>& outcomes) {
  v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(outcomes.size()));
  for (size_t i = 0; i < outcomes.size(); ++i) {
    mojom::IDBOutcomePtr& o = outcomes[i];
    // A null outcome is reported as "UnknownError" with no records, so it keeps its place and the
    // script still gets an answer for that index.
    v8::Local<v8::Array> records =
        v8::Array::New(isolate, o ? static_cast<int>(o->records.size()) : 0);
    if (o) {
      for (size_t j = 0; j < o->records.size(); ++j) {
        mojom::IDBRecordPtr& r = o->records[j];
        // A null record leaves a hole at its index, so the others keep their positions and the
        // array its length.
        if (!r) continue;
        v8::Local<v8::Value> fields[] = {FromBytes(isolate, r->key),
                                         FromBytes(isolate, r->primary),
                                         BufferOf(isolate, r->value)};
        records->Set(context, static_cast<uint32_t>(j),
                     v8::Array::New(isolate, fields, 3)).Check();
      }
    }
    v8::Local<v8::Value> fields[] = {
        bindings::V8String(isolate, o ? o->error_name : "UnknownError"),
        bindings::V8String(isolate, o ? o->error_message : ""),
        FromBytes(isolate, o ? o->key : std::string()),
        v8::Number::New(isolate, o ? static_cast<double>(o->number) : 0),
        records};
    out->Set(context, static_cast<uint32_t>(i), v8::Array::New(isolate, fields, 5)).Check();
  }
  return out;
}

// On null a TypeError is already pending, so callers return at once.
IDBBackend* BackendOrThrow(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = StateOf(info)->backend();
  if (!backend) Throw(info.GetIsolate(), "IndexedDB is not available in this context.");
  return backend;
}

// Works without a backend, because the counter belongs to the process and not to a frame.
void NewId(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(
      v8::Number::New(info.GetIsolate(), static_cast<double>(IDBDispatcher::NewId())));
}

// Lets script ask about storage without the exception that the other calls raise.
void HasStorage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(StateOf(info)->backend() != nullptr);
}

void SetHandler(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Anything but a function is ignored and a handler set earlier stays.
  if (info.Length() > 0 && info[0]->IsFunction())
    StateOf(info)->SetHandler(info[0].As<v8::Function>());
}

// Has to run before the backend call that uses the id, or an answer could find no owner. A weak
// pointer is handed over, so the backend does not keep the state alive.
void Register(const v8::FunctionCallbackInfo<v8::Value>& info, IDBBackend* backend,
              int64_t id) {
  backend->Register(id, StateOf(info)->GetWeakPtr());
}

void Open(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  int64_t request = IntOf(context, info[0]);
  int64_t connection = IntOf(context, info[1]);
  // Two ids are registered for one call: the request hears of the opening itself, and the
  // connection hears later of version changes and forced closes.
  Register(info, backend, request);
  Register(info, backend, connection);
  backend->Open(request, connection, bindings::ToStdString(info.GetIsolate(), info[2]),
                static_cast<uint64_t>(IntOf(context, info[3])));
}

void DeleteDatabase(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  int64_t request = IntOf(context, info[0]);
  // No connection results from a deletion, so the request id alone is registered.
  Register(info, backend, request);
  backend->DeleteDatabase(request, bindings::ToStdString(info.GetIsolate(), info[1]));
}

void Databases(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  // Without a function there is nobody to answer, so nothing is asked of the backend. With no
  // backend the TypeError is already pending.
  if (!backend || !info[0]->IsFunction()) return;
  v8::Isolate* isolate = info.GetIsolate();
  // A persistent handle keeps the function alive until the answer comes; the local one ends with
  // this call.
  auto callback = std::make_shared<v8::Global<v8::Function>>(isolate, info[0].As<v8::Function>());
  backend->Databases(base::BindOnce(
      [](base::WeakPtr<ContextState> state,
         std::shared_ptr<v8::Global<v8::Function>> callback,
         std::vector<std::pair<std::string, uint64_t>> list) {
        // If the context went while the question was out, the answer is dropped.
        if (!state) return;
        v8::Isolate* isolate = state->isolate();
        // The answer may come with no script on the stack, so the locals need a scope of their
        // own.
        v8::HandleScope scope(isolate);
        v8::Local<v8::Context> context = state->context();
        // Covers the time between the passes of Gone, when the state exists but its context handle
        // is already empty.
        if (context.IsEmpty()) return;
        v8::Local<v8::Array> out;
        {
          // Left before the call, so that its microtasks run after it.
          v8::Context::Scope context_scope(context);
          out = v8::Array::New(isolate, static_cast<int>(list.size()));
          for (size_t i = 0; i < list.size(); ++i) {
            // Each database becomes a pair, so one called "notes" at version 3 is given as
            // ["notes", 3].
            v8::Local<v8::Value> pair[] = {
                bindings::V8String(isolate, list[i].first),
                v8::Number::New(isolate, static_cast<double>(list[i].second))};
            out->Set(context, static_cast<uint32_t>(i), v8::Array::New(isolate, pair, 2)).Check();
          }
        }
        v8::Local<v8::Value> argv[] = {out};
        state->Call(callback->Get(isolate), 1, argv);
      },
      StateOf(info)->GetWeakPtr(), callback));
}

void CloseConnection(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  // The id stays registered with the backend; this just passes the close on.
  backend->Close(IntOf(info.GetIsolate()->GetCurrentContext(), info[0]));
}

void VersionChangeHandled(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  backend->VersionChangeHandled(IntOf(info.GetIsolate()->GetCurrentContext(), info[0]));
}

// Takes the connection, the transaction, the scope, the mode and the strict flag, in this order. A
// scope that is not an array is passed on as empty.
void CreateTransaction(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  int64_t transaction = IntOf(context, info[1]);
  std::vector<int64_t> scope;
  if (info[2]->IsArray()) {
    v8::Local<v8::Array> list = info[2].As<v8::Array>();
    for (uint32_t i = 0; i < list->Length(); ++i)
      scope.push_back(IntOf(context, At(context, list, i)));
  }
  // The script chose this id, unlike that of an upgrade transaction, which the dispatcher
  // registers when the browser announces it.
  Register(info, backend, transaction);
  backend->CreateTransaction(IntOf(context, info[0]), transaction, std::move(scope),
                             static_cast<int32_t>(IntOf(context, info[3])),
                             info[4]->BooleanValue(info.GetIsolate()));
}

void Execute(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  // A call without a list and a function is ignored silently, and no callback follows.
  if (!backend || !info[1]->IsArray() || !info[2]->IsFunction()) return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> list = info[1].As<v8::Array>();
  std::vector<mojom::IDBOperationPtr> operations;
  operations.reserve(list->Length());
  // Everything is read out of the script values now, so changes that script makes to its arrays
  // later do not reach the operations.
  for (uint32_t i = 0; i < list->Length(); ++i)
    operations.push_back(ToOperation(isolate, context, At(context, list, i)));
  auto callback = std::make_shared<v8::Global<v8::Function>>(isolate, info[2].As<v8::Function>());
  backend->Execute(
      IntOf(context, info[0]), std::move(operations),
      base::BindOnce(
          [](base::WeakPtr<ContextState> state,
             std::shared_ptr<v8::Global<v8::Function>> callback,
             std::vector<mojom::IDBOutcomePtr> outcomes) {
            if (!state) return;
            v8::Isolate* isolate = state->isolate();
            v8::HandleScope scope(isolate);
            v8::Local<v8::Context> context = state->context();
            if (context.IsEmpty()) return;
            v8::Local<v8::Array> list;
            {
              // Entered just to build the arrays and left again before the calls, as in Databases.
              v8::Context::Scope context_scope(context);
              list = ToOutcomes(isolate, context, outcomes);
            }
            v8::Local<v8::Function> function = callback->Get(isolate);
            // One task per answer, then one to end the batch.
            for (uint32_t i = 0; i < list->Length() && state; ++i) {
              v8::Local<v8::Value> argv[] = {list, v8::Integer::New(isolate, static_cast<int>(i))};
              state->Call(function, 2, argv);
            }
            if (!state) return;
            v8::Local<v8::Value> argv[] = {list, v8::Integer::New(isolate, -1)};
            state->Call(function, 2, argv);
          },
          StateOf(info)->GetWeakPtr(), callback));
}

void Commit(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  backend->Commit(IntOf(info.GetIsolate()->GetCurrentContext(), info[0]));
}

void Abort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IDBBackend* backend = BackendOrThrow(info);
  if (!backend) return;
  backend->Abort(IntOf(info.GetIsolate()->GetCurrentContext(), info[0]));
}

// Gives back an ArrayBuffer with the clone's bytes, the form in which ToOperation takes a value
// and Deserialize reads one.
void Serialize(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::vector<uint8_t> bytes;
  static const bindings::ExceptionContext kContext{
      bindings::ExceptionContext::Kind::kOperation, "IDBObjectStore", "put"};
  bool ok;
  {
    // Catches what the serializer throws so that its kind can be looked at. A termination is let
    // through, since script must not go on after it.
    v8::TryCatch try_catch(isolate);
    ok = bindings::SerializeValue(isolate, info[0], kContext, &bytes);
    if (!ok && try_catch.HasCaught() && !try_catch.HasTerminated()) {
      v8::Local<v8::Value> exception = try_catch.Exception();
      // Host objects the serializer cannot write fail as the web says:
      // with DataCloneError.
      if (exception->IsNativeError()) {
        // The message stays empty if reading it fails; an exception from that read is cleared by
        // the Reset below.
        std::string message;
        v8::Local<v8::Value> text;
        if (exception.As<v8::Object>()
                ->Get(isolate->GetCurrentContext(), bindings::V8String(isolate, "message"))
                .ToLocal(&text))
          message = bindings::ToStdString(isolate, text);
        // The old exception has to be cleared before the new one is thrown. The new one is then
        // caught by the same TryCatch, and ReThrow hands it on to the script.
        try_catch.Reset();
        bindings::ThrowDOMException(isolate, DOMExceptionCode::kDataCloneError,
                                    bindings::ErrorPrefix(kContext) + message);
      }
      // Without this the exception would end with the TryCatch and the script would see undefined
      // in place of an error. Exceptions that are not native errors arrive here unchanged.
      try_catch.ReThrow();
    }
  }
  // The exception is pending by now, so no return value is set.
  if (!ok) return;
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  if (!bytes.empty()) memcpy(buffer->GetBackingStore()->Data(), bytes.data(), bytes.size());
  info.GetReturnValue().Set(buffer);
}

void Deserialize(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Anything but an ArrayBuffer gives undefined, with no exception.
  if (!info[0]->IsArrayBuffer()) return;
  std::shared_ptr<v8::BackingStore> store = info[0].As<v8::ArrayBuffer>()->GetBackingStore();
  const uint8_t* data = static_cast<const uint8_t*>(store->Data());
  // A copy, because DeserializeValue takes a vector; the script's buffer is left as it was.
  std::vector<uint8_t> bytes(data, data + store->ByteLength());
  info.GetReturnValue().Set(bindings::DeserializeValue(isolate, bytes));
}

// Runs the function later as a task on this same thread, after the current script has ended. On a
// thread without a default task runner the call does nothing and the function never runs.
void Defer(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!info[0]->IsFunction() || !base::SingleThreadTaskRunner::HasCurrentDefault()) return;
  v8::Isolate* isolate = info.GetIsolate();
  auto callback = std::make_shared<v8::Global<v8::Function>>(isolate, info[0].As<v8::Function>());
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<ContextState> state,
             std::shared_ptr<v8::Global<v8::Function>> callback) {
            // Tasks still queued when the context goes are dropped.
            if (!state) return;
            v8::HandleScope scope(state->isolate());
            state->Call(callback->Get(state->isolate()), 0, nullptr);
          },
          StateOf(info)->GetWeakPtr(), callback));
}

const bindings::ScriptHalf kIndexedDBHalf = {"indexeddb", kIndexedDBScript,
                                              "kestrune:indexeddb-native", "kestrune:indexeddb"};

}  // namespace

// Builds the native object whose functions the script half calls, then hands both to
// InstallScriptHalf. `finder` is kept for the life of the context and must stay callable that
// long.
void InstallIndexedDB(v8::Local<v8::Context> context, IDBBackendFinder finder) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Context::Scope context_scope(context);
  // Not freed here, not even on the early return below: the weak handle set in the constructor has
  // the state deleted once the context is collected.
  auto* state = new ContextState(context, finder);
  // All functions share this one External, so they reach the same state through StateOf.
  v8::Local<v8::External> data = v8::External::New(isolate, state);
  v8::Local<v8::Object> native = v8::Object::New(isolate);
  struct Entry {
    const char* name;
    v8::FunctionCallback callback;
  };
  // The names are what the script half looks up on the native object, so renaming one here needs
  // the same change there.
  static const Entry kFunctions[] = {
      {"newId", NewId},
      {"hasStorage", HasStorage},
      {"setHandler", SetHandler},
      {"open", Open},
      {"deleteDatabase", DeleteDatabase},
      {"databases", Databases},
      {"close", CloseConnection},
      {"versionChangeHandled", VersionChangeHandled},
      {"transaction", CreateTransaction},
      {"execute", Execute},
      {"commit", Commit},
      {"abort", Abort},
      {"serialize", Serialize},
      {"deserialize", Deserialize},
      {"defer", Defer},
  };
  for (const Entry& entry : kFunctions) {
    v8::Local<v8::Function> function;
    // An exception in creating a function stops the installation, and the script half is not run
    // with an incomplete native object.
    if (!v8::Function::New(context, entry.callback, data).ToLocal(&function)) return;
    native->Set(context, bindings::V8String(isolate, entry.name), function).Check();
  }
  bindings::InstallScriptHalf(context, kIndexedDBHalf, native, kGlobals, std::size(kGlobals));
}

// The finder for documents. Null makes hasStorage false and makes the calls that need a backend
// throw a TypeError.
IDBBackend* FrameIDBBackend(v8::Local<v8::Context> context) {
  LocalFrame* frame = LocalFrame::FromContext(context);
  // The order matters: the frame is tested before it is used, and the client before the last line
  // calls it.
  if (!frame || frame->IsDetached() || !frame->client()) return nullptr;
  // The browser keeps storage for origins, and one for file: documents.
  if (frame->origin().opaque() && !frame->url().SchemeIsFile()) return nullptr;
  return frame->client()->GetIndexedDB();
}

}  // namespace blink
