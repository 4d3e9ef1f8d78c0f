#ifndef BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PAIR_ITERABLE_H_
#define BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PAIR_ITERABLE_H_

// entries(), keys(), values(), [Symbol.iterator] and forEach() of the
// interfaces that are lists of name-value pairs (Headers, URLSearchParams).

#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/bindings/core/v8_binding.h"
#include "v8.h"

namespace blink {
namespace pair_iterable {

using Pairs = std::vector<std::pair<std::string, std::string>>;
// Pairs whose values are script values (FormData's strings and files).
using ValuePairs = std::vector<std::pair<std::string, v8::Local<v8::Value>>>;
enum class Kind { kEntries, kKeys, kValues };

// An iterator over a snapshot of `pairs`, of the kind in the call's data.
void ReturnIterator(const v8::FunctionCallbackInfo<v8::Value>& info,
                    const Pairs& pairs);
void ReturnIterator(const v8::FunctionCallbackInfo<v8::Value>& info,
                    const ValuePairs& pairs);
// Calls the callback argument with (value, name, object) for each pair;
// `interface_name` names the interface in the error for a non-function.
void ForEach(const v8::FunctionCallbackInfo<v8::Value>& info,
             const Pairs& pairs, const char* interface_name);
void ForEach(const v8::FunctionCallbackInfo<v8::Value>& info,
             const ValuePairs& pairs, const char* interface_name);
// Puts the four iteration methods and forEach on the prototype.
void Install(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ,
             v8::FunctionCallback iterate, v8::FunctionCallback for_each);

// The callbacks for an interface T whose pairs `Get` answers.
template <typename T, auto Get>
void Iterate(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  ReturnIterator(info, (impl->*Get)());
}

template <typename T, auto Get, const char* kName>
void ForEachOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // A snapshot: the callback may change the list.
  const Pairs pairs = (impl->*Get)();
  ForEach(info, pairs, kName);
}

}  // namespace pair_iterable
}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PAIR_ITERABLE_H_
