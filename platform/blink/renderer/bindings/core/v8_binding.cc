/*
 * Converts script values to C++ values and back, and words the exceptions thrown when that fails.
 * A converter returns true once the output is written, and false tells its caller to give up the
 * call. The ArgContext passed along holds the isolate and what the messages need: ErrorPrefix
 * names the call, and Prefix adds the dictionary member being read. Number types share
 * ToNumberValue and differ in how they narrow its double. Engine objects pass through WrapperStore
 * in both directions, and a constructor uses CheckConstructCall and AssociateWithThis to turn
 * `this` into the wrapper.
 */
#include "blink/renderer/bindings/core/v8_binding.h"

#include <cmath>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/dom_exception.h"

namespace blink {
namespace bindings {

// The text ends in a colon and a space so that callers can append the reason: property "item" on
// "NodeList" gives "Failed to execute 'item' on 'NodeList': ". Null names count as empty, and
// kNone gives no prefix at all.
std::string ErrorPrefix(const ExceptionContext& c) {
  std::string p = c.property ? c.property : "";
  std::string i = c.interface_name ? c.interface_name : "";
  switch (c.kind) {
    case ExceptionContext::Kind::kOperation:
      return "Failed to execute '" + p + "' on '" + i + "': ";
    case ExceptionContext::Kind::kGetter:
      return "Failed to read the '" + p + "' property from '" + i + "': ";
    case ExceptionContext::Kind::kSetter:
      return "Failed to set the '" + p + "' property on '" + i + "': ";
    case ExceptionContext::Kind::kConstructor:
      return "Failed to construct '" + i + "': ";
    case ExceptionContext::Kind::kNone:
      break;
  }
  return std::string();
}

// The length is passed on, so the text needs no terminator. If V8 cannot make the string the
// result is an empty one, which spares callers a check.
v8::Local<v8::String> V8String(v8::Isolate* isolate, std::string_view text) {
  return v8::String::NewFromUtf8(isolate, text.data(),
                                 v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .FromMaybe(v8::String::Empty(isolate));
}

// For property names: V8 keeps one copy of an internalized string, which makes repeated lookups
// cheaper. Failure gives an empty string, as in V8String.
v8::Local<v8::String> V8AtomicString(v8::Isolate* isolate,
                                      std::string_view text) {
  return v8::String::NewFromUtf8(isolate, text.data(),
                                 v8::NewStringType::kInternalized,
                                 static_cast<int>(text.size()))
      .FromMaybe(v8::String::Empty(isolate));
}

std::string ToStdString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsString())
    return std::string();
  v8::Local<v8::String> s = value.As<v8::String>();
  std::string out(static_cast<size_t>(s->Utf8Length(isolate)), '\0');
  // The buffer has exactly the UTF-8 length, so there is no room for a terminator. A lone
  // surrogate is written as U+FFFD, whose three bytes are what Utf8Length counted for it.
  s->WriteUtf8(isolate, out.data(), static_cast<int>(out.size()), nullptr,
               v8::String::NO_NULL_TERMINATION |
                   v8::String::REPLACE_INVALID_UTF8);
  return out;
}

void ThrowTypeError(v8::Isolate* isolate, const std::string& message) {
  isolate->ThrowException(
      v8::Exception::TypeError(V8String(isolate, message)));
}

void ThrowIllegalInvocation(v8::Isolate* isolate) {
  ThrowTypeError(isolate, "Illegal invocation");
}

void ThrowRangeError(v8::Isolate* isolate, const std::string& message) {
  isolate->ThrowException(
      v8::Exception::RangeError(V8String(isolate, message)));
}

// Makes the exception without throwing it, so it can also serve as a plain value. It uses the
// current context, which must therefore be entered.
v8::Local<v8::Value> CreateDOMException(v8::Isolate* isolate,
                                        DOMExceptionCode code,
                                        const std::string& message) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  scoped_refptr<DOMException> exception = DOMException::Create(code, message);
  v8::Local<v8::Value> wrapper = WrapperStore::ToV8(context, exception.get());
  if (wrapper.IsEmpty() || !wrapper->IsObject()) {
    // Not an engine context: an Error carrying the name.
    v8::Local<v8::Value> error =
        v8::Exception::Error(V8String(isolate, message));
    error.As<v8::Object>()
        ->Set(context, V8AtomicString(isolate, "name"),
              V8String(isolate, DOMExceptionName(code)))
        .Check();
    return error;
  }
  // The stack of where it was thrown, as errors have.
  v8::Local<v8::Value> error = v8::Exception::Error(V8String(isolate, message));
  // The wrapper is not a native error, so V8 records no stack for it. The one read here belongs to
  // an Error made only for this purpose, and so starts with "Error: " rather than the exception's
  // own name.
  v8::Local<v8::Value> stack;
  if (error.As<v8::Object>()
          ->Get(context, V8AtomicString(isolate, "stack"))
          .ToLocal(&stack)) {
    // Not enumerable, like the stack of ordinary errors, so loops over the exception's properties
    // skip it.
    wrapper.As<v8::Object>()
        ->DefineOwnProperty(context, V8AtomicString(isolate, "stack"), stack,
                            v8::DontEnum)
        .Check();
  }
  return wrapper;
}

void ThrowDOMException(v8::Isolate* isolate, DOMExceptionCode code,
                       const std::string& message) {
  isolate->ThrowException(CreateDOMException(isolate, code, message));
}

void ThrowIllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string name = "this interface";
  v8::Local<v8::Value> data = info.Data();
  v8::Local<v8::Function> callee;
  // With `new`, the name is that of new.target, so a subclass is reported under its own name. In a
  // plain call new.target is undefined and the general wording stays.
  if (info.NewTarget()->IsFunction()) {
    name = ToStdString(isolate,
                       info.NewTarget().As<v8::Function>()->GetName());
  }
  ThrowTypeError(isolate, "Failed to construct '" + name +
                              "': Illegal constructor");
  (void)data;
  (void)callee;
}

// With 2 required and 1 given the message ends in "2 arguments required, but only 1 present."
void ThrowNotEnoughArguments(v8::Isolate* isolate,
                             const ExceptionContext& context, int required,
                             int given) {
  ThrowTypeError(isolate, ErrorPrefix(context) + std::to_string(required) +
                              (required == 1 ? " argument" : " arguments") +
                              " required, but only " + std::to_string(given) +
                              " present.");
}

// Turns an error recorded by C++ code into a script exception. True means that the caller must
// return without setting a result.
bool ReportException(v8::Isolate* isolate, const ExceptionContext& context,
                     ExceptionState& es) {
  if (!es.HadException())
    return false;
  switch (es.kind()) {
    case ExceptionState::Kind::kDOMException:
      ThrowDOMException(isolate, es.code(),
                        ErrorPrefix(context) + es.message());
      break;
    case ExceptionState::Kind::kTypeError:
      ThrowTypeError(isolate, ErrorPrefix(context) + es.message());
      break;
    case ExceptionState::Kind::kRangeError:
      ThrowRangeError(isolate, ErrorPrefix(context) + es.message());
      break;
    // Nothing is thrown for kRethrown, yet the result is still true, so the caller stops as for
    // the other kinds.
    case ExceptionState::Kind::kRethrown:
    case ExceptionState::Kind::kNone:
      break;
  }
  return true;
}

// A dictionary member takes precedence over the parameter number, and index 0 means there is no
// number to give. Index 1 with type "Node" ends in "parameter 1 is not of type 'Node'."
std::string NotOfType(const ArgContext& c, const char* type_name) {
  std::string prefix = ErrorPrefix(*c.context);
  std::string what = std::string("is not of type '") + type_name + "'.";
  if (c.member) {
    return prefix + "Failed to read the '" + c.member + "' property from '" +
           (c.dictionary ? c.dictionary : "") + "': The provided value " +
           what;
  }
  if (c.index == 0)
    return prefix + "The provided value " + what;
  return prefix + "parameter " + std::to_string(c.index) + " " + what;
}

void ThrowArgumentTypeError(const ArgContext& c, const char* type_name) {
  ThrowTypeError(c.isolate, NotOfType(c, type_name));
}

namespace {

// Unlike NotOfType, this leaves the parameter number out, since its callers append whole sentences
// of their own.
std::string Prefix(const ArgContext& c) {
  std::string prefix = ErrorPrefix(*c.context);
  if (c.member) {
    prefix += "Failed to read the '" + std::string(c.member) +
              "' property from '" + (c.dictionary ? c.dictionary : "") +
              "': ";
  }
  return prefix;
}

// Rewrites a conversion's own TypeError with the call's prefix.
void Rethrow(const ArgContext& c, v8::TryCatch& try_catch) {
  v8::Local<v8::Value> exception = try_catch.Exception();
  try_catch.Reset();
  if (!exception.IsEmpty() && exception->IsNativeError()) {
    v8::Local<v8::Context> context = c.isolate->GetCurrentContext();
    v8::Local<v8::Value> message;
    if (exception.As<v8::Object>()
            ->Get(context, V8AtomicString(c.isolate, "message"))
            .ToLocal(&message) &&
        message->IsString()) {
      ThrowTypeError(c.isolate, Prefix(c) + ToStdString(c.isolate, message));
      return;
    }
  }
  c.isolate->ThrowException(exception);
}

bool ToNumberValue(const ArgContext& c, v8::Local<v8::Value> v, double* out) {
  // Numbers skip ToNumber and the TryCatch. Other values may run page code such as valueOf; null
  // becomes 0 and undefined becomes NaN.
  if (v->IsNumber()) {
    *out = v.As<v8::Number>()->Value();
    return true;
  }
  v8::TryCatch try_catch(c.isolate);
  v8::Local<v8::Number> n;
  if (!v->ToNumber(c.isolate->GetCurrentContext()).ToLocal(&n)) {
    Rethrow(c, try_catch);
    return false;
  }
  *out = n->Value();
  return true;
}

// The IDL integer conversion: truncate, then wrap modulo 2^bits.
double ToIntegerModulo(double d, double modulo) {
  // NaN and the infinities have no remainder to take, so they count as 0.
  if (!std::isfinite(d))
    return 0;
  d = std::trunc(d);
  d = std::fmod(d, modulo);
  // fmod keeps the sign of its input, so negatives are moved up into the range from 0 to modulo.
  // With 65536, -1 gives 65535 and 70000 gives 4464.
  if (d < 0)
    d += modulo;
  return d;
}

}  // namespace

// Null and undefined become the texts "null" and "undefined" here; ToNullableDOMString is the one
// that treats them as no value.
bool ToDOMString(const ArgContext& c, v8::Local<v8::Value> v,
                 std::string* out) {
  if (v->IsString()) {
    *out = ToStdString(c.isolate, v);
    return true;
  }
  v8::TryCatch try_catch(c.isolate);
  v8::Local<v8::String> s;
  if (!v->ToString(c.isolate->GetCurrentContext()).ToLocal(&s)) {
    Rethrow(c, try_catch);
    return false;
  }
  *out = ToStdString(c.isolate, s);
  return true;
}

bool ToNullableDOMString(const ArgContext& c, v8::Local<v8::Value> v,
                         std::optional<std::string>* out) {
  // Tested before the conversion, which would otherwise yield the text "null" or "undefined".
  if (v->IsNullOrUndefined()) {
    out->reset();
    return true;
  }
  std::string s;
  if (!ToDOMString(c, v, &s))
    return false;
  *out = std::move(s);
  return true;
}

// Every script value has a truth value and finding it runs no page code, so this cannot fail.
bool ToBoolean(const ArgContext& c, v8::Local<v8::Value> v, bool* out) {
  *out = v->BooleanValue(c.isolate);
  return true;
}

bool ToInt32(const ArgContext& c, v8::Local<v8::Value> v, int32_t* out) {
  if (v->IsInt32()) {
    *out = v.As<v8::Int32>()->Value();
    return true;
  }
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  // The result lies between 0 and 2^32 - 1, too large for a direct cast to int32_t in its upper
  // half, so it goes through uint32_t. 3000000000 becomes -1294967296.
  double m = ToIntegerModulo(d, 4294967296.0);
  *out = static_cast<int32_t>(static_cast<uint32_t>(m));
  return true;
}

bool ToUInt32(const ArgContext& c, v8::Local<v8::Value> v, uint32_t* out) {
  if (v->IsUint32()) {
    *out = v.As<v8::Uint32>()->Value();
    return true;
  }
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  *out = static_cast<uint32_t>(ToIntegerModulo(d, 4294967296.0));
  return true;
}

// Wraps at 2^16 and then reads the upper half as negative: 40000 becomes -25536.
bool ToInt16(const ArgContext& c, v8::Local<v8::Value> v, int16_t* out) {
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  *out = static_cast<int16_t>(static_cast<uint16_t>(ToIntegerModulo(d, 65536.0)));
  return true;
}

// Wraps at 2^16 without a sign, so -1 becomes 65535 and 65536 becomes 0.
bool ToUInt16(const ArgContext& c, v8::Local<v8::Value> v, uint16_t* out) {
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  *out = static_cast<uint16_t>(ToIntegerModulo(d, 65536.0));
  return true;
}

bool ToInt64(const ArgContext& c, v8::Local<v8::Value> v, int64_t* out) {
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  *out = std::isfinite(d) ? static_cast<int64_t>(std::trunc(d)) : 0;
  return true;
}

// Negative numbers give 0 here, where ToUInt32 would wrap them: -1 gives 0, not a large number.
bool ToUInt64(const ArgContext& c, v8::Local<v8::Value> v, uint64_t* out) {
  double d;
  if (!ToNumberValue(c, v, &d))
    return false;
  *out = std::isfinite(d) && d > 0 ? static_cast<uint64_t>(std::trunc(d)) : 0;
  return true;
}

bool ToDouble(const ArgContext& c, v8::Local<v8::Value> v, double* out) {
  if (!ToNumberValue(c, v, out))
    return false;
  // `*out` already holds the NaN or infinity at this point, so a caller must not use it after
  // false. Undefined fails here too, as it converts to NaN.
  if (!std::isfinite(*out)) {
    ThrowTypeError(c.isolate,
                   Prefix(c) + "The provided double value is non-finite.");
    return false;
  }
  return true;
}

// The form for numbers where NaN and the infinities are valid input.
bool ToUnrestrictedDouble(const ArgContext& c, v8::Local<v8::Value> v,
                          double* out) {
  return ToNumberValue(c, v, out);
}

// Checks without converting, so a string or a number is refused rather than boxed.
bool ToObject(const ArgContext& c, v8::Local<v8::Value> v,
              v8::Local<v8::Object>* out) {
  if (!v->IsObject()) {
    ThrowArgumentTypeError(c, "Object");
    return false;
  }
  *out = v.As<v8::Object>();
  return true;
}

bool ToFunction(const ArgContext& c, v8::Local<v8::Value> v,
                v8::Local<v8::Function>* out) {
  if (!v->IsFunction()) {
    ThrowArgumentTypeError(c, "Function");
    return false;
  }
  *out = v.As<v8::Function>();
  return true;
}

bool ToWrappable(const ArgContext& c, v8::Local<v8::Value> v,
                 const WrapperTypeInfo* info, bool nullable,
                 ScriptWrappable** out) {
  // Undefined counts as null here. This is the one case where `*out` is null on success, so
  // callers that pass false for `nullable` need no null check.
  if (nullable && v->IsNullOrUndefined()) {
    *out = nullptr;
    return true;
  }
  ScriptWrappable* w = WrapperStore::ToScriptWrappable(v, info);
  if (!w) {
    ThrowArgumentTypeError(c, info->interface_name);
    return false;
  }
  *out = w;
  return true;
}

bool ForEachInSequence(const ArgContext& c, v8::Local<v8::Value> v,
                       const std::function<bool(v8::Local<v8::Value>)>& each) {
  v8::Isolate* isolate = c.isolate;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  auto fail = [&] {
    ThrowTypeError(isolate, Prefix(c) + "The provided value cannot be "
                                        "converted to a sequence.");
    return false;
  };
  // Primitives are refused even if they can be iterated, so the string "abc" is not taken as three
  // items.
  if (!v->IsObject())
    return fail();
  // Arrays are read by index without asking for their iterator. The length is read anew each turn
  // because `each` or a getter may change the array; a hole normally reads as undefined.
  if (v->IsArray()) {
    v8::Local<v8::Array> array = v.As<v8::Array>();
    for (uint32_t i = 0; i < array->Length(); ++i) {
      v8::Local<v8::Value> item;
      // False from `each` stops the walk and is passed on without another exception, so `each` has
      // to throw its own.
      if (!array->Get(context, i).ToLocal(&item) || !each(item))
        return false;
    }
    return true;
  }
  v8::Local<v8::Value> method;
  if (!v.As<v8::Object>()
           ->Get(context, v8::Symbol::GetIterator(isolate))
           .ToLocal(&method))
    return false;
  if (!method->IsFunction())
    return fail();
  v8::Local<v8::Value> iterator;
  if (!method.As<v8::Function>()->Call(context, v, 0, nullptr).ToLocal(&iterator))
    return false;
  if (!iterator->IsObject())
    return fail();
  // `next` is looked up once and then reused, so replacing it during the walk has no effect.
  v8::Local<v8::Value> next;
  if (!iterator.As<v8::Object>()
           ->Get(context, V8AtomicString(isolate, "next"))
           .ToLocal(&next) ||
      !next->IsFunction())
    return fail();
  while (true) {
    v8::Local<v8::Value> result;
    if (!next.As<v8::Function>()->Call(context, iterator, 0, nullptr).ToLocal(&result))
      return false;
    if (!result->IsObject())
      return fail();
    v8::Local<v8::Value> done, value;
    if (!result.As<v8::Object>()->Get(context, V8AtomicString(isolate, "done")).ToLocal(&done))
      return false;
    // `done` is tested before `value` is read, so a value that comes with the final result is
    // ignored.
    if (done->BooleanValue(isolate))
      return true;
    if (!result.As<v8::Object>()->Get(context, V8AtomicString(isolate, "value")).ToLocal(&value))
      return false;
    if (!each(value))
      return false;
  }
}

bool ToEnum(const ArgContext& c, v8::Local<v8::Value> v,
            const std::vector<const char*>& values, const char* enum_name,
            std::string* out) {
  std::string s;
  if (!ToDOMString(c, v, &s))
    return false;
  // The match is exact and case-sensitive: with "open" in the list, "Open" is refused.
  for (const char* value : values) {
    if (s == value) {
      *out = s;
      return true;
    }
  }
  ThrowTypeError(c.isolate, Prefix(c) + "The provided value '" + s +
                                "' is not a valid enum value of type " +
                                enum_name + ".");
  return false;
}

// A missing dictionary acts like an empty one: every member reads as undefined, and so does a
// member the object lacks. False means that the dictionary is no object or that reading the member
// threw.
bool DictionaryGet(const ArgContext& c, v8::Local<v8::Value> dict,
                   const char* member, v8::Local<v8::Value>* out) {
  if (dict->IsNullOrUndefined()) {
    *out = v8::Undefined(c.isolate);
    return true;
  }
  if (!dict->IsObject()) {
    // The dictionary as a whole is at fault here, so the message uses ErrorPrefix and does not
    // mention the member.
    ThrowTypeError(c.isolate, ErrorPrefix(*c.context) + "The provided value " +
                                  "is not of type '" +
                                  (c.dictionary ? c.dictionary : "") + "'.");
    return false;
  }
  return dict.As<v8::Object>()
      ->Get(c.isolate->GetCurrentContext(), V8AtomicString(c.isolate, member))
      .ToLocal(out);
}

// A null pointer becomes script null, never undefined. Other objects get their wrapper for the
// current context.
v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const ScriptWrappable* v) {
  if (!v)
    return v8::Null(isolate);
  return WrapperStore::ToV8(isolate->GetCurrentContext(), v);
}

// Meant to run first in a constructor, since in a plain call `this` is not a fresh object to
// attach to.
bool CheckConstructCall(const v8::FunctionCallbackInfo<v8::Value>& info,
                        const char* interface_name) {
  if (info.IsConstructCall())
    return true;
  ThrowTypeError(info.GetIsolate(),
                 std::string("Failed to construct '") + interface_name +
                     "': Please use the 'new' operator, this DOM object "
                     "constructor cannot be called as a function.");
  return false;
}

void AssociateWithThis(const v8::FunctionCallbackInfo<v8::Value>& info,
                       ScriptWrappable* object,
                       const WrapperTypeInfo* type_info) {
  v8::Isolate* isolate = info.GetIsolate();
  DOMWrapperWorld* world =
      ScriptState::WorldOf(isolate->GetCurrentContext());
  // A wrapper is recorded per world, so a context without one cannot hold it.
  if (!world) {
    ThrowTypeError(isolate, "Illegal invocation");
    return;
  }
  // `this` itself becomes the wrapper instead of a new object, so an instance of a page's subclass
  // keeps the subclass's prototype.
  WrapperStore::Associate(isolate, object, type_info, world, info.This());
  info.GetReturnValue().Set(info.This());
}

}  // namespace bindings
}  // namespace blink
