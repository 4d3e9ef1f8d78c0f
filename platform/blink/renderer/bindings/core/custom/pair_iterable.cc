/*
 * Turns lists of name-value pairs into script iterators and forEach() calls. Install puts the
 * methods on an interface's prototype and stores a Kind in the data of each iterating function;
 * the interface's callback later hands its pairs to ReturnIterator, which reads that Kind back,
 * fills a new array and returns the array's own iterator. Pairs of strings are first converted to
 * ValuePairs, so both forms share one implementation. ForEach calls the script function in list
 * order and stops at the first exception.
 */
#include "blink/renderer/bindings/core/custom/pair_iterable.h"

namespace blink {
namespace pair_iterable {

namespace {

v8::Local<v8::Array> PairArray(v8::Isolate* isolate, const std::string& a,
                               v8::Local<v8::Value> b) {
  v8::Local<v8::Value> items[] = {bindings::V8String(isolate, a), b};
  return v8::Array::New(isolate, items, 2);
}

// The result holds Local handles of the caller's handle scope, so it must not outlive the current
// call. Names stay std::string and become script strings where they are used.
ValuePairs ToValuePairs(v8::Isolate* isolate, const Pairs& pairs) {
  ValuePairs out;
  out.reserve(pairs.size());
  for (const auto& [name, value] : pairs)
    out.emplace_back(name, bindings::V8String(isolate, value));
  return out;
}

}  // namespace

void ReturnIterator(const v8::FunctionCallbackInfo<v8::Value>& info,
                    const Pairs& pairs) {
  ReturnIterator(info, ToValuePairs(info.GetIsolate(), pairs));
}

void ReturnIterator(const v8::FunctionCallbackInfo<v8::Value>& info,
                    const ValuePairs& pairs) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Relies on Install having stored an Int32: As is a cast and not a conversion, so a function set
  // up without that data must not lead here.
  auto kind = static_cast<Kind>(info.Data().As<v8::Int32>()->Value());
  v8::Local<v8::Array> items = v8::Array::New(isolate);
  uint32_t i = 0;
  for (const auto& [name, value] : pairs) {
    // For the pairs a=1 and b=2, kEntries gives [["a","1"],["b","2"]], kKeys gives ["a","b"] and
    // kValues gives ["1","2"]. Duplicate names keep an item each. The casts give the branches one
    // common type.
    v8::Local<v8::Value> item =
        kind == Kind::kEntries ? PairArray(isolate, name, value).As<v8::Value>()
        : kind == Kind::kKeys  ? bindings::V8String(isolate, name).As<v8::Value>()
                               : value;
    items->Set(context, i++, item).Check();
  }
  v8::Local<v8::Value> values;
  // The array's iterator method is looked up at run time, where script may have replaced it.
  // Without a function there, no return value is set.
  if (!items->Get(context, v8::Symbol::GetIterator(isolate)).ToLocal(&values) ||
      !values->IsFunction())
    return;
  v8::Local<v8::Value> iterator;
  // If the call throws, the exception stays pending and no return value is set.
  if (values.As<v8::Function>()->Call(context, items, 0, nullptr).ToLocal(&iterator))
    info.GetReturnValue().Set(iterator);
}

void ForEach(const v8::FunctionCallbackInfo<v8::Value>& info,
             const Pairs& pairs, const char* interface_name) {
  ForEach(info, ToValuePairs(info.GetIsolate(), pairs), interface_name);
}

void ForEach(const v8::FunctionCallbackInfo<v8::Value>& info,
             const ValuePairs& pairs, const char* interface_name) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 1 || !info[0]->IsFunction()) {
    // Built per call and not static, because the interface name differs between callers.
    const bindings::ExceptionContext ctx{
        bindings::ExceptionContext::Kind::kOperation, interface_name, "forEach"};
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "Function");
  }
  v8::Local<v8::Value> receiver =
      info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  // The loop walks the caller's vector while script runs, so the list must not change meanwhile.
  // The overload for strings passes a converted copy; callers of this one must pass a list that
  // the callback cannot reach.
  for (const auto& [name, value] : pairs) {
    // The value comes before the name: the pair a=1 calls the function with ("1", "a", object).
    v8::Local<v8::Value> args[] = {value, bindings::V8String(isolate, name),
                                   info.Holder()};
    // An empty result means that the callback threw; going on would call into script with an
    // exception pending.
    if (info[0].As<v8::Function>()->Call(context, receiver, 3, args).IsEmpty())
      return;
  }
}

void Install(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ,
             v8::FunctionCallback iterate, v8::FunctionCallback for_each) {
  // The signature makes V8 refuse receivers that were not made from `templ`, before the callback
  // runs, so Holder() is an object of this interface.
  v8::Local<v8::Signature> sig = v8::Signature::New(isolate, templ);
  v8::Local<v8::ObjectTemplate> proto = templ->PrototypeTemplate();
  auto method = [&](Kind kind) {
    // The Kind travels as the function's data, which lets one `iterate` callback serve all the
    // iterating methods. kThrow makes `new` on them fail.
    return v8::FunctionTemplate::New(isolate, iterate,
                                     v8::Int32::New(isolate, static_cast<int>(kind)),
                                     sig, 0, v8::ConstructorBehavior::kThrow);
  };
  proto->Set(bindings::V8AtomicString(isolate, "entries"), method(Kind::kEntries), v8::DontEnum);
  proto->Set(bindings::V8AtomicString(isolate, "keys"), method(Kind::kKeys), v8::DontEnum);
  proto->Set(bindings::V8AtomicString(isolate, "values"), method(Kind::kValues), v8::DontEnum);
  // Uses kEntries, so for...of over the object yields [name, value] arrays.
  proto->Set(v8::Symbol::GetIterator(isolate), method(Kind::kEntries), v8::DontEnum);
  proto->Set(bindings::V8AtomicString(isolate, "forEach"),
             v8::FunctionTemplate::New(isolate, for_each, v8::Local<v8::Value>(),
                                       sig, 1, v8::ConstructorBehavior::kThrow),
             v8::DontEnum);
}

}  // namespace pair_iterable
}  // namespace blink
