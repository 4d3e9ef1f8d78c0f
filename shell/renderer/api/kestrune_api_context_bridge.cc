// process._linkedBinding("kestrune_renderer_context_bridge"): copies values
// between the worlds of one frame, so that a preload can hand the page an
// API without handing it any object of its own world.
#include "shell/renderer/api/kestrune_api_context_bridge.h"

#include <string>
#include <utility>
#include <vector>

#include "base/feature_list.h"
#include "base/trace_event/trace_event.h"
#include "blink/public/common/features.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_node_handles.h"
#include "gin/converter.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/v8_value_serializer.h"
#include "shell/common/world_ids.h"
#include "shell/renderer/api/context_bridge/object_cache.h"

namespace kestrune::api {

namespace {

using context_bridge::ObjectCache;

// Depths 0 to 999 are accepted. The test comes first in PassValueToOtherContext, so at 1000 even a
// primitive is refused. It keeps deep or endless nesting from using up the native stack.
constexpr int kMaxRecursion = 1000;

// Array elements one operation may copy in all. A page can make an array of
// four billion holes for nothing; copying them must not take the renderer
// down.
constexpr uint32_t kMaxArrayElements = 1u << 22;

constexpr char kRecursionMessage[] =
    "Kestrune contextBridge recursion depth exceeded.  Nested objects "
    "deeper than 1000 are not supported.";
constexpr char kArrayTooLongMessage[] =
    "Kestrune contextBridge cannot copy arrays of more than 4194304 "
    "elements in one call.";
// Used when the thrown value has no readable string message, for example after throw 5.
constexpr char kUnknownCallException[] =
    "An unknown exception occurred in the isolated context, an error "
    "occurred but a valid exception was not thrown.";
// Used when the result could not be copied and the failure left no message to pass on.
constexpr char kUnknownReturnException[] =
    "An unknown exception occurred while sending a function return value "
    "over the context bridge, an error occurred but a valid exception was "
    "not thrown.";
// Becomes the message of the Error that rejects the destination promise, when the copy of a
// fulfilment value failed without a message of its own. The next text does the same for a
// rejection.
constexpr char kPromiseResultNotError[] =
    "An error was thrown while sending a promise result over the context "
    "bridge but it was not actually an Error object. This normally means "
    "that a promise was resolved with a value that is not supported by the "
    "Context Bridge.";
constexpr char kPromiseRejectionNotError[] =
    "An error was thrown while sending a promise rejection over the context "
    "bridge but it was not actually an Error object. This normally means "
    "that a promise was rejected with a value that is not supported by the "
    "Context Bridge.";

// ForApi returns the same private symbol for the same name throughout the isolate, so a value
// stored while in one world is found from another. Scripts cannot list or read private properties,
// which lets the bridge keep objects of a foreign world on them.
v8::Local<v8::Private> PrivateKey(v8::Isolate* isolate, const char* name) {
  return v8::Private::ForApi(isolate, gin::StringToV8(isolate, name));
}

// Set on a proxy function and holds the function it stands for; PassFunction reads it to unwrap a
// proxy that travels back.
v8::Local<v8::Private> OriginalFunctionKey(v8::Isolate* isolate) {
  return PrivateKey(isolate, "kestrune_contextBridge_original_fn");
}
// This key and the next two are set on the proxy's data object, not on the proxy itself. This one
// holds the function to call in its home world.
v8::Local<v8::Private> ProxyFunctionKey(v8::Isolate* isolate) {
  return PrivateKey(isolate, "kestrune_contextBridge_proxy_fn");
}
// Holds the `this` value for the call, fixed when the proxy is made.
v8::Local<v8::Private> ProxyReceiverKey(v8::Isolate* isolate) {
  return PrivateKey(isolate, "kestrune_contextBridge_proxy_fn_receiver");
}
// Holds a boolean: whether arguments and results of the call are copied with accessors kept live.
v8::Local<v8::Private> DynamicPropertiesKey(v8::Isolate* isolate) {
  return PrivateKey(isolate, "kestrune_contextBridge_supportsDynamicProperties");
}
// Private to this file: the resolver a settled source promise passes its
// outcome to.
v8::Local<v8::Private> ResolverKey(v8::Isolate* isolate) {
  return PrivateKey(isolate, "kestrune_contextBridge_promise_resolver");
}

using ErrorFactory = v8::Local<v8::Value> (*)(v8::Local<v8::String>);

// Throws a new error of `context`'s world.
void ThrowIn(v8::Local<v8::Context> context,
             ErrorFactory factory,
             v8::Local<v8::String> message) {
  v8::Isolate* isolate = context->GetIsolate();
  // The error object belongs to whichever context is entered when the factory makes it. Without
  // this scope the thrower could receive an object of the other world.
  v8::Context::Scope scope(context);
  isolate->ThrowException(factory(message));
}

void ThrowIn(v8::Local<v8::Context> context,
             ErrorFactory factory,
             std::string_view message) {
  ThrowIn(context, factory, gin::StringToV8(context->GetIsolate(), message));
}

// The text of a caught exception's message, when the engine made one.
v8::Local<v8::String> MessageText(const v8::TryCatch& try_catch) {
  v8::Local<v8::Message> message = try_catch.Message();
  return message.IsEmpty() ? v8::Local<v8::String>() : message->Get();
}

// The context whose world owns a function, or empty.
v8::MaybeLocal<v8::Context> CreationContext(v8::Local<v8::Object> object) {
  return object->GetCreationContext();
}

// Whether a context is still the live context of a frame's world.
bool IsLive(v8::Local<v8::Context> context) {
  // A promise can settle long after its frame has navigated, and its context then no longer leads
  // to a frame.
  return !context.IsEmpty() &&
         blink::WebLocalFrame::FrameForContext(context) != nullptr;
}

// Objects copied property by property; everything the engine treats
// specially goes through the structured clone instead.
bool IsPlainObject(v8::Local<v8::Value> value) {
  // Functions, DOM wrappers and class instances are not in the list below and count as plain here.
  // The order of the tests in PassValueToOtherContext therefore matters: functions, elements and
  // blobs have to be taken out before this is asked.
  if (!value->IsObject())
    return false;
  return !(value->IsNullOrUndefined() || value->IsDate() ||
           value->IsArgumentsObject() || value->IsBigIntObject() ||
           value->IsBooleanObject() || value->IsNumberObject() ||
           value->IsStringObject() || value->IsSymbolObject() ||
           value->IsNativeError() || value->IsRegExp() ||
           value->IsPromise() || value->IsMap() || value->IsSet() ||
           value->IsMapIterator() || value->IsSetIterator() ||
           value->IsWeakMap() || value->IsWeakSet() ||
           value->IsArrayBuffer() || value->IsArrayBufferView() ||
           value->IsArray() || value->IsDataView() ||
           value->IsSharedArrayBuffer() || value->IsProxy() ||
           value->IsWasmModuleObject() || value->IsWasmMemoryObject() ||
           value->IsModuleNamespaceObject() || value->IsGeneratorObject());
}

// Declared early because it and PassValueToOtherContext call each other for nested objects.
v8::MaybeLocal<v8::Object> CreateProxyForAPI(
    v8::Local<v8::Object> api_object,
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    ObjectCache* object_cache,
    bool support_dynamic_properties,
    int recursion_depth,
    BridgeErrorTarget error_target);

// A proxy function's body: copies the arguments into the world of the
// function it stands for, calls it there, and copies the result back.
void ProxyFunctionWrapper(const v8::FunctionCallbackInfo<v8::Value>& info) {
  TRACE_EVENT0("kestrune", "ContextBridge::ProxyFunctionWrapper");
  v8::Isolate* isolate = info.GetIsolate();
  // The context the proxy function was created in, which is the destination world of the
  // PassFunction call that made it.
  v8::Local<v8::Context> calling_context = isolate->GetCurrentContext();
  if (!info.Data()->IsObject())
    return;
  v8::Local<v8::Object> state = info.Data().As<v8::Object>();

  v8::Local<v8::Value> func_value, receiver, flag_value;
  const auto has = [&](v8::Local<v8::Private> key) {
    return state->HasPrivate(calling_context, key).FromMaybe(false);
  };
  // Presence is tested first because a missing private reads as undefined, which would pass
  // unnoticed as a receiver. If the state is incomplete the proxy does nothing and returns
  // undefined.
  if (!has(ProxyFunctionKey(isolate)) || !has(ProxyReceiverKey(isolate)) ||
      !has(DynamicPropertiesKey(isolate)) ||
      !state->GetPrivate(calling_context, ProxyFunctionKey(isolate))
           .ToLocal(&func_value) ||
      !state->GetPrivate(calling_context, ProxyReceiverKey(isolate))
           .ToLocal(&receiver) ||
      !state->GetPrivate(calling_context, DynamicPropertiesKey(isolate))
           .ToLocal(&flag_value) ||
      !func_value->IsFunction() || !flag_value->IsBoolean()) {
    return;
  }
  const bool support_dynamic_properties = flag_value->IsTrue();
  v8::Local<v8::Function> func = func_value.As<v8::Function>();
  v8::Local<v8::Context> func_owning_context;
  if (!CreationContext(func).ToLocal(&func_owning_context))
    return;

  // Stays entered to the end of the call, so each error meant for the caller has to go through
  // ThrowIn, which enters the calling context again.
  v8::Context::Scope func_owning_scope(func_owning_context);
  // Serves the arguments and the result together. An object passed in two arguments arrives as one
  // object, and the array element limit counts over the whole call: arguments with 3000000
  // elements leave room for 1194304 in the result.
  ObjectCache object_cache;

  std::vector<v8::Local<v8::Value>> args;
  args.reserve(info.Length());
  for (int i = 0; i < info.Length(); ++i) {
    v8::Local<v8::Value> arg;
    // The caller is the source here, so an argument that cannot be copied throws in the caller's
    // world and the function is not called at all. A function among the arguments gets the
    // caller's global object as its receiver.
    if (!PassValueToOtherContext(calling_context, func_owning_context, info[i],
                                 calling_context->Global(), &object_cache,
                                 support_dynamic_properties, 0,
                                 BridgeErrorTarget::kSource)
             .ToLocal(&arg)) {
      return;
    }
    args.push_back(arg);
  }

  v8::MaybeLocal<v8::Value> maybe_return_value;
  v8::Local<v8::Value> exception;
  bool did_throw = false;
  {
    v8::TryCatch try_catch(isolate);
    // The receiver is the one stored when the proxy was made, and the `this` of the caller is
    // ignored. A method taken off the exposed object and called alone still runs with its original
    // parent object.
    maybe_return_value =
        func->Call(func_owning_context, receiver, static_cast<int>(args.size()),
                   args.data());
    // Termination is not an ordinary exception: if it were dropped here, script that is being
    // stopped would carry on.
    if (try_catch.HasTerminated()) {
      try_catch.ReThrow();
      return;
    }
    if (try_catch.HasCaught()) {
      did_throw = true;
      // Only noted here. The replacement is thrown after the block, since this try_catch would
      // otherwise catch it as well.
      exception = try_catch.Exception();
    }
  }

  if (did_throw) {
    // Only the message crosses: the exception itself belongs to the other
    // world.
    v8::Local<v8::String> message =
        gin::StringToV8(isolate, kUnknownCallException);
    // A thrown primitive has no message property to read, so the default text stays.
    if (exception->IsObject() && !exception->IsNull()) {
      // Reading the message can run a getter that throws. That second exception is dropped and the
      // default text used; only termination goes further.
      v8::TryCatch read_catch(isolate);
      v8::Local<v8::Value> message_value;
      if (exception.As<v8::Object>()
              ->Get(func_owning_context, gin::StringToV8(isolate, "message"))
              .ToLocal(&message_value) &&
          message_value->IsString()) {
        message = message_value.As<v8::String>();
      }
      if (read_catch.HasTerminated()) {
        read_catch.ReThrow();
        return;
      }
    }
    // The caller gets a plain Error with this text. The thrown object's class, stack and other
    // properties stay behind.
    ThrowIn(calling_context, v8::Exception::Error, message);
    return;
  }

  v8::Local<v8::Value> return_value;
  if (!maybe_return_value.ToLocal(&return_value))
    return;
  v8::Local<v8::Value> copy;
  v8::Local<v8::String> message;
  {
    v8::TryCatch try_catch(isolate);
    // The direction is now reversed: the function's world is the source and the caller is the
    // destination, which is why errors target the destination. If the function returns a callback
    // it was given, PassFunction unwraps the proxy and the caller gets its own function back.
    if (PassValueToOtherContext(func_owning_context, calling_context,
                                return_value, func_owning_context->Global(),
                                &object_cache, support_dynamic_properties, 0,
                                BridgeErrorTarget::kDestination)
            .ToLocal(&copy)) {
      info.GetReturnValue().Set(copy);
      return;
    }
    if (try_catch.HasTerminated()) {
      try_catch.ReThrow();
      return;
    }
    // Only the text is kept, because the exception may be an object of the function's world, for
    // example one thrown by a getter while the result was read.
    message = MessageText(try_catch);
  }
  // Thrown once the catching scope is gone, so that it reaches the caller.
  if (message.IsEmpty())
    message = gin::StringToV8(isolate, kUnknownReturnException);
  ThrowIn(calling_context, v8::Exception::Error, message);
}

// Settles the destination promise of a proxied promise with the copy of
// the source promise's outcome.
template <bool kFulfilled>
void OnSourcePromiseSettled(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // The handlers are created in the source world by PassPromise, so this is the source context.
  v8::Local<v8::Context> source_context = isolate->GetCurrentContext();
  if (!info.Data()->IsObject())
    return;
  v8::Local<v8::Value> resolver_value;
  // A V8 resolver is itself the promise it settles, which is why the stored value is tested with
  // IsPromise.
  if (!info.Data()
           .As<v8::Object>()
           ->GetPrivate(source_context, ResolverKey(isolate))
           .ToLocal(&resolver_value) ||
      !resolver_value->IsPromise()) {
    return;
  }
  v8::Local<v8::Promise::Resolver> resolver =
      resolver_value.As<v8::Promise::Resolver>();
  v8::Local<v8::Context> destination_context;
  // PassPromise made the resolver inside the destination context, so its creation context leads
  // back there. If either frame is gone the destination promise stays pending and no script is run
  // for it.
  if (!CreationContext(resolver).ToLocal(&destination_context) ||
      !IsLive(source_context) || !IsLive(destination_context)) {
    return;
  }
  v8::Local<v8::Value> outcome =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();

  v8::Context::Scope destination_scope(destination_context);
  // A new cache, because the operation that passed the promise ended before this callback ran and
  // its local handles are no longer valid.
  ObjectCache object_cache;
  v8::Local<v8::Value> copy;
  v8::Local<v8::String> failure;
  {
    v8::TryCatch try_catch(isolate);
    // Accessors are not kept live in an outcome, whatever the original operation asked for. A
    // function as the outcome gets the source global as its receiver.
    if (!PassValueToOtherContext(source_context, destination_context, outcome,
                                 source_context->Global(), &object_cache,
                                 false, 0, BridgeErrorTarget::kDestination)
             .ToLocal(&copy)) {
      if (try_catch.HasTerminated()) {
        try_catch.ReThrow();
        return;
      }
      // From here on `failure` says how to settle: it holds text only when the copy failed, and
      // `copy` is empty exactly then.
      failure = MessageText(try_catch);
      if (failure.IsEmpty()) {
        failure = gin::StringToV8(isolate, kFulfilled ? kPromiseResultNotError
                                               : kPromiseRejectionNotError);
      }
    }
  }
  // An outcome that cannot be copied rejects the promise even if the source was fulfilled.
  // Otherwise code waiting on it in the other world would never hear back.
  if (!failure.IsEmpty()) {
    resolver->Reject(destination_context, v8::Exception::Error(failure))
        .Check();
  } else if (kFulfilled) {
    resolver->Resolve(destination_context, copy).Check();
  } else {
    resolver->Reject(destination_context, copy).Check();
  }
}

// Makes a function of the destination world that forwards to `func` through ProxyFunctionWrapper.
// `parent_value` is the object or global the function was found on and becomes its receiver.
v8::MaybeLocal<v8::Value> PassFunction(
    v8::Local<v8::Function> func,
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    v8::Local<v8::Value> parent_value,
    ObjectCache* object_cache,
    bool support_dynamic_properties) {
  v8::Isolate* isolate = source_context->GetIsolate();
  {
    // A proxy going back to its home world is the function it stands for.
    v8::Context::Scope source_scope(source_context);
    v8::Local<v8::Value> original;
    v8::Local<v8::Context> home;
    // For example, a page passes a callback to the preload, which receives a proxy and later hands
    // it back: the page gets its own callback, not a proxy of a proxy. On a function that is no
    // proxy the private reads as undefined and the IsFunction test fails. A proxy going on to a
    // third world is wrapped again.
    if (func->GetPrivate(source_context, OriginalFunctionKey(isolate))
            .ToLocal(&original) &&
        original->IsFunction() &&
        CreationContext(original.As<v8::Object>()).ToLocal(&home) &&
        home == destination_context) {
      return original;
    }
  }
  v8::Context::Scope destination_scope(destination_context);
  v8::Local<v8::Object> state = v8::Object::New(isolate);
  // The source function and receiver are stored under private keys on an object that is only the
  // callback's data, so script in the destination world has no way to reach them.
  if (state->SetPrivate(destination_context, ProxyFunctionKey(isolate), func)
          .IsNothing() ||
      state->SetPrivate(destination_context, ProxyReceiverKey(isolate),
                        parent_value)
          .IsNothing() ||
      state->SetPrivate(destination_context, DynamicPropertiesKey(isolate),
                        v8::Boolean::New(isolate, support_dynamic_properties))
          .IsNothing()) {
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Function> proxy_func;
  if (!v8::Function::New(destination_context, &ProxyFunctionWrapper, state, 0,
                         v8::ConstructorBehavior::kAllow)
           .ToLocal(&proxy_func) ||
      proxy_func->SetPrivate(destination_context, OriginalFunctionKey(isolate),
                             func)
          .IsNothing()) {
    return v8::MaybeLocal<v8::Value>();
  }
  // A second reference to the function in the same operation gets the same proxy, so comparisons
  // between the two still hold.
  object_cache->CacheProxiedObject(func, proxy_func);
  return proxy_func;
}

// Creates a pending promise in the destination world and has the source promise settle it through
// OnSourcePromiseSettled. The call returns at once; the outcome is copied when it arrives.
v8::MaybeLocal<v8::Value> PassPromise(
    v8::Local<v8::Promise> source_promise,
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    ObjectCache* object_cache) {
  v8::Isolate* isolate = source_context->GetIsolate();
  v8::Local<v8::Promise::Resolver> resolver;
  {
    // The resolver's creation context is how the handlers find the destination later, so it has to
    // be made inside this scope.
    v8::Context::Scope destination_scope(destination_context);
    if (!v8::Promise::Resolver::New(destination_context).ToLocal(&resolver))
      return v8::MaybeLocal<v8::Value>();
  }
  v8::Context::Scope source_scope(source_context);
  // The handlers' data is no script's object: nothing reaches the resolver
  // but them.
  v8::Local<v8::Object> data = v8::Object::New(isolate);
  v8::Local<v8::Function> on_fulfilled, on_rejected;
  // One data object serves both handlers, and only one of them can run because a promise settles
  // once. The handlers belong to the source world, so their current context is the source when
  // they run.
  if (data->SetPrivate(source_context, ResolverKey(isolate), resolver)
          .IsNothing() ||
      !v8::Function::New(source_context, &OnSourcePromiseSettled<true>, data, 1,
                         v8::ConstructorBehavior::kThrow)
           .ToLocal(&on_fulfilled) ||
      !v8::Function::New(source_context, &OnSourcePromiseSettled<false>, data,
                         1, v8::ConstructorBehavior::kThrow)
           .ToLocal(&on_rejected) ||
      source_promise->Then(source_context, on_fulfilled, on_rejected)
          .IsEmpty()) {
    return v8::MaybeLocal<v8::Value>();
  }
  // Only the promise is handed over; the resolver stays with the handlers.
  v8::Local<v8::Promise> promise = resolver->GetPromise();
  object_cache->CacheProxiedObject(source_promise, promise);
  return promise;
}

// Carries over the message and nothing else: a TypeError arrives as a plain Error without the
// original's stack or extra properties.
v8::MaybeLocal<v8::Value> PassError(v8::Local<v8::Object> error,
                                    v8::Local<v8::Context> source_context,
                                    v8::Local<v8::Context> destination_context) {
  v8::Isolate* isolate = source_context->GetIsolate();
  v8::Local<v8::Value> message_value;
  {
    v8::Context::Scope source_scope(source_context);
    // Read in the source world, because message may be an accessor there. If it throws, the copy
    // fails with that exception.
    if (!error->Get(source_context, gin::StringToV8(isolate, "message"))
             .ToLocal(&message_value)) {
      return v8::MaybeLocal<v8::Value>();
    }
  }
  v8::Context::Scope destination_scope(destination_context);
  // With a message that is not a string, the text the engine would report for the error is used
  // instead.
  v8::Local<v8::String> message =
      message_value->IsString()
          ? message_value.As<v8::String>()
          : v8::Exception::CreateMessage(isolate, error)->Get();
  return v8::Exception::Error(message);
}

// Copies element by element into a new array of the destination world. Errors raised here go to
// `error_context`; the nested copies work it out again from `error_target`.
v8::MaybeLocal<v8::Value> PassArray(v8::Local<v8::Array> array,
                                    v8::Local<v8::Context> source_context,
                                    v8::Local<v8::Context> destination_context,
                                    ObjectCache* object_cache,
                                    bool support_dynamic_properties,
                                    int recursion_depth,
                                    BridgeErrorTarget error_target,
                                    v8::Local<v8::Context> error_context) {
  v8::Isolate* isolate = source_context->GetIsolate();
  const uint32_t length = array->Length();
  // Charged before anything is allocated, and on the total of the operation: with two arrays of
  // 3000000 elements the first passes and the second brings the sum to 6000000, which throws.
  if (!object_cache->SpendArrayElements(length, kMaxArrayElements)) {
    ThrowIn(error_context, v8::Exception::RangeError, kArrayTooLongMessage);
    return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Array> copy;
  {
    v8::Context::Scope destination_scope(destination_context);
    // The cast cannot overflow, since the check above lets no length over 4194304 through.
    copy = v8::Array::New(isolate, static_cast<int>(length));
  }
  for (uint32_t i = 0; i < length; ++i) {
    v8::Local<v8::Value> element;
    {
      // Primitives need no handle beyond their own step; objects escape,
      // since the copies the cache keeps must live as long as it does.
      v8::EscapableHandleScope element_scope(isolate);
      v8::Local<v8::Value> read;
      {
        v8::Context::Scope source_scope(source_context);
        // The read can run a getter of the source world, and an exception from it fails the whole
        // array. A hole with nothing inherited in its place reads as undefined and becomes a real
        // element of the copy.
        if (!array->Get(source_context, i).ToLocal(&read))
          return v8::MaybeLocal<v8::Value>();
      }
      if (!read->IsObject()) {
        // Primitives belong to no world and are stored as they are, without going through
        // PassValueToOtherContext.
        if (!copy->CreateDataProperty(destination_context, i, read)
                 .FromMaybe(false)) {
          return v8::MaybeLocal<v8::Value>();
        }
        continue;
      }
      element = element_scope.Escape(read);
    }
    v8::Local<v8::Value> element_copy;
    // The array is the parent, so a function stored in it is later called with the original array
    // as its receiver.
    if (!PassValueToOtherContext(source_context, destination_context, element,
                                 array, object_cache,
                                 support_dynamic_properties,
                                 recursion_depth + 1, error_target)
             .ToLocal(&element_copy) ||
        !copy->CreateDataProperty(destination_context, i, element_copy)
             .FromMaybe(false)) {
      return v8::MaybeLocal<v8::Value>();
    }
  }
  object_cache->CacheProxiedObject(array, copy);
  return copy;
}

// Last resort for values the bridge has no handling of its own for, such as dates, maps and array
// buffers: they are serialized and read back in the destination world.
v8::MaybeLocal<v8::Value> PassClone(v8::Local<v8::Value> value,
                                    v8::Local<v8::Context> destination_context,
                                    v8::Local<v8::Context> error_context,
                                    ObjectCache* object_cache) {
  v8::Isolate* isolate = destination_context->GetIsolate();
  mojo::CloneableMessage message;
  {
    // An exception raised while serializing is then made in the world that is to receive it.
    v8::Context::Scope error_scope(error_context);
    if (!SerializeV8Value(isolate, value, &message))
      return v8::MaybeLocal<v8::Value>();
  }
  v8::Local<v8::Value> clone;
  {
    v8::Context::Scope destination_scope(destination_context);
    // Whatever goes wrong while reading back is replaced by the one fixed error below, thrown in
    // the right world. Termination alone is passed on unchanged.
    v8::TryCatch try_catch(isolate);
    clone = DeserializeV8Value(isolate, message);
    if (try_catch.HasTerminated()) {
      try_catch.ReThrow();
      return v8::MaybeLocal<v8::Value>();
    }
    if (try_catch.HasCaught())
      clone.Clear();
  }
  if (clone.IsEmpty()) {
    ThrowIn(error_context, v8::Exception::Error,
            "An object could not be cloned.");
    return v8::MaybeLocal<v8::Value>();
  }
  object_cache->CacheProxiedObject(value, clone);
  return clone;
}

// Copies the own enumerable properties one by one into a new object of the destination world. The
// prototype is not carried over, so a class instance arrives with its own fields but without the
// methods of its class.
v8::MaybeLocal<v8::Object> CreateProxyForAPI(
    v8::Local<v8::Object> api_object,
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    ObjectCache* object_cache,
    bool support_dynamic_properties,
    int recursion_depth,
    BridgeErrorTarget error_target) {
  v8::Isolate* isolate = source_context->GetIsolate();
  v8::Local<v8::Object> proxy;
  {
    v8::Context::Scope destination_scope(destination_context);
    proxy = v8::Object::New(isolate);
  }
  // At once, so that cycles and repeated references resolve to it.
  object_cache->CacheProxiedObject(api_object, proxy);

  v8::Local<v8::Array> keys;
  {
    v8::Context::Scope source_scope(source_context);
    v8::TryCatch try_catch(isolate);
    if (!api_object
             ->GetOwnPropertyNames(
                 source_context,
                 static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE),
                 v8::KeyConversionMode::kKeepNumbers)
             .ToLocal(&keys)) {
      if (try_catch.HasTerminated()) {
        try_catch.ReThrow();
        return v8::MaybeLocal<v8::Object>();
      }
      return proxy;
    }
  }

  for (uint32_t i = 0; i < keys->Length(); ++i) {
    v8::Local<v8::Value> key;
    // The list was built by the engine in the source world, so reading it runs no code of the
    // object being copied.
    if (!keys->Get(source_context, i).ToLocal(&key))
      return v8::MaybeLocal<v8::Object>();
    // Names stay names; integer-like ones stay numbers and store as the
    // same index.
    v8::Local<v8::Name> name;
    if (key->IsName()) {
      name = key.As<v8::Name>();
    } else {
      v8::Context::Scope source_scope(source_context);
      v8::Local<v8::String> text;
      if (!key->ToString(source_context).ToLocal(&text))
        return v8::MaybeLocal<v8::Object>();
      name = text;
    }

    // Decides what becomes of an accessor. When set, get and set are proxied and each later read
    // runs the source getter again; when not, the property is read once below and the copy holds
    // that value for good.
    if (support_dynamic_properties) {
      v8::Local<v8::Value> descriptor;
      {
        v8::Context::Scope source_scope(source_context);
        if (!api_object->GetOwnPropertyDescriptor(source_context, name)
                 .ToLocal(&descriptor))
          return v8::MaybeLocal<v8::Object>();
      }
      // Undefined means that the property has disappeared since the keys were listed.
      if (!descriptor->IsObject())
        continue;
      v8::Local<v8::Object> desc = descriptor.As<v8::Object>();
      v8::Local<v8::Value> getter, setter;
      {
        v8::Context::Scope source_scope(source_context);
        if (!desc->Get(source_context, gin::StringToV8(isolate, "get"))
                 .ToLocal(&getter) ||
            !desc->Get(source_context, gin::StringToV8(isolate, "set"))
                 .ToLocal(&setter)) {
          return v8::MaybeLocal<v8::Object>();
        }
      }
      // True only for accessors; a data property falls through to the ordinary copy below.
      if (!getter->IsUndefined() || !setter->IsUndefined()) {
        v8::Local<v8::Value> getter_copy, setter_copy;
        bool failed = false;
        {
          // Exceptions from copying either half end with this block: the accessor is left out and
          // the loop goes on with the next key. The source object is the parent, so a proxied
          // getter runs with it as `this`.
          v8::TryCatch try_catch(isolate);
          if (!getter->IsUndefined() &&
              !PassValueToOtherContext(source_context, destination_context,
                                       getter, api_object, object_cache, true,
                                       1, error_target)
                   .ToLocal(&getter_copy)) {
            failed = true;
          }
          if (!failed && !setter->IsUndefined() &&
              !PassValueToOtherContext(source_context, destination_context,
                                       setter, api_object, object_cache, true,
                                       1, error_target)
                   .ToLocal(&setter_copy)) {
            failed = true;
          }
          if (try_catch.HasTerminated()) {
            try_catch.ReThrow();
            return v8::MaybeLocal<v8::Object>();
          }
        }
        if (failed)
          continue;
        // A half that was missing stays undefined, so a property with only a getter remains
        // read-only in the destination. The descriptor names neither enumerable nor configurable,
        // and both are therefore false on the copy.
        v8::PropertyDescriptor accessor(
            getter_copy.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>()
                                  : getter_copy,
            setter_copy.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>()
                                  : setter_copy);
        v8::Context::Scope destination_scope(destination_context);
        if (proxy->DefineProperty(destination_context, name, accessor)
                .IsNothing()) {
          return v8::MaybeLocal<v8::Object>();
        }
        continue;
      }
    }

    // A getter that throws fails the whole copy with its exception: a
    // value with a part silently missing is not what the caller sent.
    v8::Local<v8::Value> value;
    {
      v8::Context::Scope source_scope(source_context);
      if (!api_object->Get(source_context, name).ToLocal(&value))
        return v8::MaybeLocal<v8::Object>();
    }
    v8::Local<v8::Value> copy;
    // The source object is passed as the parent, which keeps it as the receiver of its methods
    // when they are called through their proxies.
    if (!PassValueToOtherContext(source_context, destination_context, value,
                                 api_object, object_cache,
                                 support_dynamic_properties,
                                 recursion_depth + 1, error_target)
             .ToLocal(&copy)) {
      return v8::MaybeLocal<v8::Object>();
    }
    // Defined, not assigned: setters a world put on its Object.prototype
    // never see the copies.
    v8::Context::Scope destination_scope(destination_context);
    if (!proxy->CreateDataProperty(destination_context, name, copy)
             .FromMaybe(false)) {
      return v8::MaybeLocal<v8::Object>();
    }
  }
  return proxy;
}

// Freezes `object` and every object under it. `path` holds the objects on
// the way down (a cycle stops there); `frozen` the ones already frozen
// whole, which are not walked again.
bool DeepFreeze(v8::Local<v8::Object> object,
                v8::Local<v8::Context> context,
                std::vector<v8::Local<v8::Object>>* path,
                ObjectCache* frozen) {
  v8::Isolate* isolate = context->GetIsolate();
  // Without this lookup shared objects would be walked once for every route to them. A chain in
  // which each object refers twice to the next would double the work at each level.
  if (!frozen->GetCachedProxiedObject(object).IsEmpty())
    return true;
  // Reports success although the object is not frozen yet; the outer call that put it on the path
  // freezes it on its way out. With a.self = a, the inner call returns here and the outer one
  // freezes `a`.
  for (const v8::Local<v8::Object>& on_path : *path) {
    if (on_path->StrictEquals(object))
      return true;
  }
  path->push_back(object);
  v8::Local<v8::Array> names;
  if (!object
           ->GetOwnPropertyNames(
               context, static_cast<v8::PropertyFilter>(
                            v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS))
           .ToLocal(&names)) {
    // Each exit after the push has to pop again, so that the path holds only the ancestors of the
    // object being walked.
    path->pop_back();
    return false;
  }
  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> name, value;
    if (!names->Get(context, i).ToLocal(&name) ||
        !object->Get(context, name).ToLocal(&value)) {
      path->pop_back();
      return false;
    }
    // Typed arrays are left alone because JavaScript refuses to freeze one that has elements, and
    // the attempt would throw.
    if (value->IsObject() && !value->IsTypedArray() &&
        !DeepFreeze(value.As<v8::Object>(), context, path, frozen)) {
      path->pop_back();
      return false;
    }
  }
  path->pop_back();
  // Comes after the children, so an object recorded as frozen has had everything found under it
  // dealt with.
  const bool done =
      object->SetIntegrityLevel(context, v8::IntegrityLevel::kFrozen)
          .FromMaybe(false);
  // The cache serves as a set here; the stored true only has to be something that is not empty.
  if (done)
    frozen->CacheProxiedObject(object, v8::True(isolate));
  return done;
}

blink::WebLocalFrame* FrameOfContext(v8::Local<v8::Context> context) {
  return context.IsEmpty() ? nullptr
                           : blink::WebLocalFrame::FrameForContext(context);
}

// Copies `api` from the isolated world into world `world_id` of the calling frame and publishes it
// as a property `key` of that world's global object. Each check that refuses comes before the
// copying, and nothing is published unless the copy is complete.
void ExposeAPIInWorld(v8::Isolate* isolate,
                      int32_t world_id,
                      const std::string& key,
                      v8::Local<v8::Value> api) {
  const std::string world_id_text = std::to_string(world_id);
  TRACE_EVENT2("kestrune", "ContextBridge::ExposeAPIInWorld", "key",
               key.c_str(), "worldId", world_id_text.c_str());
  v8::Local<v8::Context> calling_context = isolate->GetCurrentContext();
  blink::WebLocalFrame* frame = FrameOfContext(calling_context);
  gin_helper::ErrorThrower thrower(isolate);
  if (!frame) {
    thrower.ThrowError("contextBridge can only be used from a frame's script");
    return;
  }
  // The main world has an accessor of its own; other worlds are looked up by id, and the result is
  // empty if the frame has no such world.
  v8::Local<v8::Context> target_context =
      world_id == 0 ? frame->MainWorldScriptContext()
                    : frame->GetScriptContextFromWorldId(isolate, world_id);
  if (target_context.IsEmpty()) {
    thrower.ThrowError("The frame has no script context of world " +
                       std::to_string(world_id));
    return;
  }
  v8::Local<v8::String> key_string = gin::StringToV8(isolate, key);
  v8::Local<v8::Object> global = target_context->Global();
  {
    v8::Context::Scope target_scope(target_context);
    // Has also looks along the prototype chain, so an inherited name such as toString is refused
    // too. If the lookup itself throws, that exception is left to reach the caller.
    v8::Maybe<bool> present = global->Has(target_context, key_string);
    if (present.IsNothing())
      return;
    if (present.FromJust()) {
      thrower.ThrowError(
          "Cannot bind an API on top of an existing property on the window "
          "object");
      return;
    }
  }
  // The value is always treated as belonging to the isolated world, and errors in copying it are
  // thrown there.
  v8::Local<v8::Context> source_context =
      frame->GetScriptContextFromWorldId(isolate, kIsolatedWorldId);
  if (source_context.IsEmpty()) {
    thrower.ThrowError("The frame has no isolated world");
    return;
  }

  ObjectCache object_cache;
  v8::Local<v8::Value> copy;
  {
    v8::Context::Scope source_scope(source_context);
    // Live accessors are off: a getter on the API is read once, now, and the page sees that value
    // from then on.
    if (!PassValueToOtherContext(source_context, target_context, api,
                                 source_context->Global(), &object_cache,
                                 false, 0, BridgeErrorTarget::kSource)
             .ToLocal(&copy)) {
      return;
    }
  }

  v8::Context::Scope target_scope(target_context);
  // With this feature on, the page may change or replace the API, so it is neither frozen nor made
  // read-only.
  if (base::FeatureList::IsEnabled(blink::features::kContextBridgeMutability)) {
    global->Set(target_context, key_string, copy).Check();
    return;
  }
  // Frozen before it is published, so the page has no moment at which it could alter the object.
  // If freezing fails, nothing is exposed.
  if (copy->IsObject() && !copy->IsTypedArray()) {
    std::vector<v8::Local<v8::Object>> path;
    ObjectCache frozen;
    if (!DeepFreeze(copy.As<v8::Object>(), target_context, &path, &frozen))
      return;
  }
  // Read-only and not deletable: freezing protects the API's contents, while these attributes keep
  // the page from swapping the whole object under its name.
  global
      ->DefineOwnProperty(
          target_context, key_string, copy,
          static_cast<v8::PropertyAttribute>(v8::ReadOnly | v8::DontDelete))
      .Check();
}

// Follows `keys` but the last from the main world's global; the object the
// last key is to be set on, or empty with an error thrown.
v8::MaybeLocal<v8::Object> FindOverrideTarget(
    v8::Isolate* isolate,
    v8::Local<v8::Context> main_context,
    const std::vector<std::string>& keys) {
  v8::Context::Scope main_scope(main_context);
  v8::Local<v8::Object> target = main_context->Global();
  // For keys navigator, clipboard, readText this visits the first two and returns the clipboard
  // object; with a single key it returns the global itself. Writing i + 1 avoids the wrap-around
  // that size() - 1 would have on an empty list.
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    v8::Local<v8::Value> next;
    // These are the page's own objects, so a getter of the page may run here and an exception from
    // it ends the walk.
    if (!target->Get(main_context, gin::StringToV8(isolate, keys[i])).ToLocal(&next))
      return v8::MaybeLocal<v8::Object>();
    if (!next->IsObject()) {
      gin_helper::ErrorThrower(isolate).ThrowError(
          "Cannot override a global: " + keys[i] + " is not an object");
      return v8::MaybeLocal<v8::Object>();
    }
    target = next.As<v8::Object>();
  }
  return target;
}

// The main-world context of the frame `object` belongs to, or empty with
// an error thrown.
v8::Local<v8::Context> MainWorldContextOf(v8::Isolate* isolate,
                                          v8::Local<v8::Object> object,
                                          v8::Local<v8::Context>* home) {
  blink::WebLocalFrame* frame = nullptr;
  // The frame is taken from the world that owns the object and not from the current context.
  // `home` is also the caller's source context for the copy that follows.
  if (CreationContext(object).ToLocal(home))
    frame = FrameOfContext(*home);
  if (!frame) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Cannot override a global from outside a frame");
    return v8::Local<v8::Context>();
  }
  return frame->MainWorldScriptContext();
}

// Replaces a value in the main world, found by its path of keys, with a copy of `value`. Unlike
// ExposeAPIInWorld it is meant for names that already exist, and the copy is not frozen.
void OverrideGlobalValueFromIsolatedWorld(
    v8::Isolate* isolate,
    const std::vector<std::string>& keys,
    v8::Local<v8::Object> value,
    v8::Local<v8::Value> support_dynamic_properties) {
  if (keys.empty())
    return;
  v8::Local<v8::Context> source_context;
  v8::Local<v8::Context> main_context =
      MainWorldContextOf(isolate, value, &source_context);
  if (main_context.IsEmpty())
    return;
  v8::Local<v8::Object> target;
  // Looked up before copying, so a path that leads nowhere costs no copy and leaves the page as it
  // was.
  if (!FindOverrideTarget(isolate, main_context, keys).ToLocal(&target))
    return;
  v8::Context::Scope main_scope(main_context);
  ObjectCache object_cache;
  v8::Local<v8::Value> copy;
  // The caller chooses whether accessors on `value` stay live in the page or are read once now.
  if (!PassValueToOtherContext(source_context, main_context, value,
                               source_context->Global(), &object_cache,
                               support_dynamic_properties->BooleanValue(isolate),
                               1, BridgeErrorTarget::kSource)
           .ToLocal(&copy)) {
    return;
  }
  target->Set(main_context, gin::StringToV8(isolate, keys.back()), copy).IsJust();
}

// Installs an accessor in the main world whose halves run in the isolated world, through the
// proxies PassFunction makes. It returns whether the property was defined, and false as well for
// an empty path or a failed copy.
bool OverrideGlobalPropertyFromIsolatedWorld(
    v8::Isolate* isolate,
    const std::vector<std::string>& keys,
    v8::Local<v8::Object> getter,
    v8::Local<v8::Value> setter) {
  if (keys.empty())
    return false;
  v8::Local<v8::Context> source_context;
  v8::Local<v8::Context> main_context =
      MainWorldContextOf(isolate, getter, &source_context);
  if (main_context.IsEmpty())
    return false;
  v8::Local<v8::Object> target;
  if (!FindOverrideTarget(isolate, main_context, keys).ToLocal(&target))
    return false;
  v8::Context::Scope main_scope(main_context);
  ObjectCache object_cache;
  v8::Local<v8::Value> getter_copy, setter_copy;
  // As the parent is the source global, the getter runs with that as `this` and not with the page
  // object the property sits on.
  if (!getter->IsNullOrUndefined() &&
      !PassValueToOtherContext(source_context, main_context, getter,
                               source_context->Global(), &object_cache, false,
                               1, BridgeErrorTarget::kSource)
           .ToLocal(&getter_copy)) {
    return false;
  }
  // Anything that is not an object counts as having no setter, so a caller may simply pass
  // undefined.
  if (setter->IsObject() && !setter->IsNullOrUndefined() &&
      !PassValueToOtherContext(source_context, main_context, setter,
                               source_context->Global(), &object_cache, false,
                               1, BridgeErrorTarget::kSource)
           .ToLocal(&setter_copy)) {
    return false;
  }
  v8::PropertyDescriptor descriptor(
      getter_copy.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>()
                            : getter_copy,
      setter_copy.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>()
                            : setter_copy);
  // An existing property that cannot be reconfigured makes this fail, and the result is then
  // false.
  return target
      ->DefineProperty(main_context, gin::StringToV8(isolate, keys.back()), descriptor)
      .FromMaybe(false);
}

bool IsCalledFromMainWorld(v8::Isolate* isolate) {
  v8::Local<v8::Context> current = isolate->GetCurrentContext();
  blink::WebLocalFrame* frame = FrameOfContext(current);
  v8::Local<v8::Context> main_context =
      frame ? frame->MainWorldScriptContext() : v8::Local<v8::Context>();
  // A context outside any frame has no main world to compare with, so the answer is false there;
  // only when both are empty do they count as equal.
  if (main_context.IsEmpty() || current.IsEmpty())
    return main_context.IsEmpty() && current.IsEmpty();
  return current == main_context;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  InitializeContextBridgeBinding(exports, context);
}

}  // namespace

// The one entry for all copying between worlds. The order of the tests matters: depth first, so
// that recursion ends; then primitives, which need no copy; then the cache, so that a known object
// keeps its identity; then the special kinds, plain objects, and the structured clone for the
// rest. An empty result means that the value could not be passed, and the callers stop there.
// `parent_value` matters only for functions, as the receiver of later calls.
v8::MaybeLocal<v8::Value> PassValueToOtherContext(
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    v8::Local<v8::Value> value,
    v8::Local<v8::Value> parent_value,
    ObjectCache* object_cache,
    bool support_dynamic_properties,
    int recursion_depth,
    BridgeErrorTarget error_target) {
  TRACE_EVENT0("kestrune", "ContextBridge::PassValueToOtherContext");
  // The world that asked for the operation gets the errors. For arguments it is the source, for
  // results and promise outcomes the destination.
  v8::Local<v8::Context> error_context =
      error_target == BridgeErrorTarget::kSource ? source_context
                                                 : destination_context;
  if (recursion_depth >= kMaxRecursion) {
    ThrowIn(error_context, v8::Exception::TypeError, kRecursionMessage);
    return v8::MaybeLocal<v8::Value>();
  }
  // Primitives: strings, numbers, null, undefined, booleans, symbols,
  // bigints.
  if (!value->IsObject())
    return value;

  v8::Local<v8::Value> cached;
  // Objects are cached before their properties are copied, so for a.self = a the inner reference
  // finds the unfinished copy and closes the cycle in the destination.
  if (object_cache->GetCachedProxiedObject(value).ToLocal(&cached))
    return cached;

  v8::Isolate* isolate = source_context->GetIsolate();
  // A callable proxy has no world of its own to call it in: it is cloned,
  // which fails.
  if (value->IsFunction() && !value->IsProxy()) {
    return PassFunction(value.As<v8::Function>(), source_context,
                        destination_context, parent_value, object_cache,
                        support_dynamic_properties);
  }
  // Promises and errors come before IsPlainObject, which rejects both; left to the end they would
  // go to the structured clone.
  if (value->IsPromise()) {
    return PassPromise(value.As<v8::Promise>(), source_context,
                       destination_context, object_cache);
  }
  if (value->IsNativeError()) {
    return PassError(value.As<v8::Object>(), source_context,
                     destination_context);
  }
  if (value->IsArray()) {
    return PassArray(value.As<v8::Array>(), source_context,
                     destination_context, object_cache,
                     support_dynamic_properties, recursion_depth, error_target,
                     error_context);
  }
  if (blink::WebElement element = blink::WebElement::FromV8Value(isolate, value);
      !element.IsNull()) {
    // Gives the destination world a wrapper for the element instead of a copy. The test has to
    // stand before IsPlainObject, which does not recognise elements and would copy their
    // properties one by one.
    v8::Local<v8::Value> wrapper = element.ToV8Value(destination_context);
    if (wrapper.IsEmpty()) {
      ThrowIn(error_context, v8::Exception::Error,
              "An element could not be passed to a context of no world.");
      return v8::MaybeLocal<v8::Value>();
    }
    return wrapper;
  }
  if (blink::WebBlob blob = blink::WebBlob::FromV8Value(isolate, value);
      !blob.IsNull()) {
    // Handled like an element, and for the same reason ahead of the plain object test.
    v8::Local<v8::Value> wrapper = blob.ToV8Value(destination_context);
    if (wrapper.IsEmpty()) {
      ThrowIn(error_context, v8::Exception::Error,
              "A blob could not be passed to a context of no world.");
      return v8::MaybeLocal<v8::Value>();
    }
    return wrapper;
  }
  if (IsPlainObject(value)) {
    v8::Local<v8::Object> proxy;
    if (!CreateProxyForAPI(value.As<v8::Object>(), source_context,
                           destination_context, object_cache,
                           support_dynamic_properties, recursion_depth + 1,
                           error_target)
             .ToLocal(&proxy)) {
      return v8::MaybeLocal<v8::Value>();
    }
    return proxy;
  }
  return PassClone(value, destination_context, error_context, object_cache);
}

// Fills the binding's exports. Initialize passes on to this function, which needs only the exports
// object and the context.
void InitializeContextBridgeBinding(v8::Local<v8::Object> exports,
                                    v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  dict.SetMethod("exposeAPIInWorld", &ExposeAPIInWorld);
  dict.SetMethod("_overrideGlobalValueFromIsolatedWorld",
                 &OverrideGlobalValueFromIsolatedWorld);
  dict.SetMethod("_overrideGlobalPropertyFromIsolatedWorld",
                 &OverrideGlobalPropertyFromIsolatedWorld);
  dict.SetMethod("_isCalledFromMainWorld", &IsCalledFromMainWorld);
}

}  // namespace kestrune::api

// Callers pass this name to process._linkedBinding, so the two have to stay the same.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_renderer_context_bridge,
                                     kestrune::api::Initialize)
