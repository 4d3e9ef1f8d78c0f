/*
 * Runs scripts sent by the browser and sees that each request is answered once. Execute stores the
 * callback under a new number and runs the code; a plain value or an exception is answered at
 * once, while a promise gets two reactions that come back through OnSettled. Both ways end in
 * Answer, which takes the callback out of the table, converts the value and sends it.
 * ContextReleased empties the same table when the document goes, so a later Answer for one of
 * those numbers finds nothing.
 */
#include "content/renderer/javascript_executor.h"

#include <optional>
#include <utility>

#include "base/values.h"
#include "content/common/script_value.h"
#include "content/public/common/v8_value_converter.h"
#include "content/renderer/render_frame_impl.h"
#include "mojo/public/cpp/bindings/transferable_message.h"

namespace content {

namespace {

using ResultType = mojom::JavaScriptExecutionResultType;

// The structured form of a result; none for a value that has no such form.
base::Value ResultValue(ResultType type,
                        v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value) {
  if (type == ResultType::kException && value->IsNativeError()) {
    v8::Local<v8::String> text;
    // Turning an error into text can run page code that itself throws; that second exception is
    // caught here and the result is an empty value.
    v8::TryCatch try_catch(context->GetIsolate());
    if (value->ToString(context).ToLocal(&text))
      return base::Value(*v8::String::Utf8Value(context->GetIsolate(), text));
    return base::Value();
  }
  std::optional<base::Value> converted =
      V8ValueConverter::FromV8Value(value, context);
  return converted ? std::move(*converted) : base::Value();
}

}  // namespace

JavaScriptExecutor::JavaScriptExecutor(int routing_id)
    : routing_id_(routing_id) {}

JavaScriptExecutor::~JavaScriptExecutor() = default;

void JavaScriptExecutor::Execute(v8::Local<v8::Context> context,
                                 const std::u16string& code,
                                 Callback callback) {
  v8::Isolate* isolate = context->GetIsolate();
  // Must be read before the context is entered below, after which the isolate would be in a
  // context in every case.
  const bool outermost = !isolate->InContext();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  const int request_id = next_request_id_++;
  // Stored before the script runs, since Answer finds the callback only through this table.
  pending_.emplace(request_id, std::move(callback));
  {
    // The caller gets what the script throws; the page's error handlers
    // do not.
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::String> source;
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> result;
    // The chain stops at the first step that fails, so a syntax error and a throw at run time both
    // end as not ran.
    const bool ran =
        v8::String::NewFromTwoByte(isolate,
                                   reinterpret_cast<const uint16_t*>(code.data()),
                                   v8::NewStringType::kNormal,
                                   static_cast<int>(code.size()))
            .ToLocal(&source) &&
        v8::Script::Compile(context, source).ToLocal(&script) &&
        script->Run(context).ToLocal(&result);
    if (!ran) {
      // A terminated script has no exception value to hand on, so null is answered in its place.
      v8::Local<v8::Value> exception =
          try_catch.HasCaught() && !try_catch.HasTerminated()
              ? try_catch.Exception()
              : v8::Null(isolate).As<v8::Value>();
      // The caught exception is cleared before Answer, which calls into V8 again to convert the
      // value.
      try_catch.Reset();
      Answer(request_id, ResultType::kException, context, exception);
    } else if (result->IsPromise()) {
      // Data of the reactions: (frame, request, fulfilled?).
      auto reaction = [&](bool fulfilled) {
        // Numbers are kept instead of pointers because the promise may settle after the frame has
        // gone; OnSettled looks the frame up again.
        v8::Local<v8::Value> items[] = {
            v8::Integer::New(isolate, routing_id_),
            v8::Integer::New(isolate, request_id),
            v8::Boolean::New(isolate, fulfilled)};
        v8::Local<v8::Function> function;
        if (!v8::Function::New(context, &JavaScriptExecutor::OnSettled,
                               v8::Array::New(isolate, items, 3))
                 .ToLocal(&function)) {
          return v8::Local<v8::Function>();
        }
        return function;
      };
      v8::Local<v8::Function> on_fulfilled = reaction(true);
      v8::Local<v8::Function> on_rejected = reaction(false);
      // If a reaction could not be made or attached, nothing would ever settle this request, so it
      // is answered now.
      if (on_fulfilled.IsEmpty() || on_rejected.IsEmpty() ||
          result.As<v8::Promise>()
              ->Then(context, on_fulfilled, on_rejected)
              .IsEmpty()) {
        try_catch.Reset();
        Answer(request_id, ResultType::kException, context, v8::Null(isolate));
      }
    } else {
      Answer(request_id, ResultType::kSuccess, context, result);
    }
  }
  // Inside an outer call the microtasks are left to that caller. Otherwise they run here, so a
  // promise that is already resolved, such as Promise.resolve(3), can be answered before Execute
  // returns.
  if (outermost)
    isolate->PerformMicrotaskCheckpoint();
}

// static
void JavaScriptExecutor::OnSettled(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Value> routing_id;
  v8::Local<v8::Value> request_id;
  v8::Local<v8::Value> fulfilled;
  if (!data->Get(context, 0).ToLocal(&routing_id) ||
      !data->Get(context, 1).ToLocal(&request_id) ||
      !data->Get(context, 2).ToLocal(&fulfilled)) {
    return;
  }
  RenderFrameImpl* frame =
      RenderFrameImpl::FromRoutingID(routing_id.As<v8::Integer>()->Value());
  if (!frame)
    return;
  frame->javascript_executor().Answer(
      static_cast<int>(request_id.As<v8::Integer>()->Value()),
      fulfilled->IsTrue() ? ResultType::kSuccess : ResultType::kException,
      context, info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>());
}

void JavaScriptExecutor::Answer(int request_id,
                                ResultType type,
                                v8::Local<v8::Context> context,
                                v8::Local<v8::Value> value) {
  auto it = pending_.find(request_id);
  if (it == pending_.end())
    return;
  Callback callback = std::move(it->second);
  // Removed before the value is converted and the callback run, so anything that comes back in
  // here cannot answer the same request twice.
  pending_.erase(it);
  base::Value result = ResultValue(type, context, value);
  // A reply larger than the channel carries would be dropped on the way and
  // leave the caller's promise pending for ever.
  const size_t num_bytes = EncodedScriptValueSize(result);
  if (num_bytes > mojo::kMaxEncodedValueBytes) {
    type = ResultType::kException;
    result = base::Value(mojo::MessageTooLargeError(num_bytes));
  }
  std::move(callback).Run(type, ToScriptValue(result));
}

void JavaScriptExecutor::ContextReleased() {
  // The callbacks run from a local map, so one that starts another script adds to pending_ without
  // disturbing this loop.
  std::map<int, Callback> pending = std::move(pending_);
  pending_.clear();
  for (auto& [request_id, callback] : pending) {
    std::move(callback).Run(ResultType::kDocumentGone,
                            ToScriptValue(base::Value()));
  }
}

}  // namespace content
