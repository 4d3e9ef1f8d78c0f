#ifndef SHELL_COMMON_GIN_HELPER_PROMISE_DICTIONARY_H_
#define SHELL_COMMON_GIN_HELPER_PROMISE_DICTIONARY_H_

#include <utility>

#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"

namespace gin_helper {

// Resolves `promise` with a new plain object, made in the promise's own
// context, on which `fill(dictionary)` sets the properties.
template <typename F>
void ResolveWithNewObject(Promise<Dictionary> promise, F fill) {
  v8::Isolate* isolate = promise.isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(promise.GetContext());
  Dictionary dict = Dictionary::CreateEmpty(isolate);
  fill(dict);
  promise.Resolve(dict);
}

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_PROMISE_DICTIONARY_H_
