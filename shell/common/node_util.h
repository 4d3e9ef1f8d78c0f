#ifndef SHELL_COMMON_NODE_UTIL_H_
#define SHELL_COMMON_NODE_UTIL_H_

#include <string_view>
#include <vector>

#include "v8.h"

namespace node {
class Environment;
}

namespace kestrune {

struct JsBundle;

namespace util {

// Runs the embedded bundle `id` ("kestrune/js2c/<name>") as the body of a
// function whose parameters are named `parameters`, called with null as
// receiver and `arguments`. Returns the call's result. An unknown id
// returns nothing and logs nothing; an exception thrown while compiling or
// running is caught and logged, at error level, as
// "Failed to CompileAndCall kestrune script (<id>): <message>", and nothing
// is returned. `optional_env` is the Node environment of `context`, when
// there is one.
v8::MaybeLocal<v8::Value> CompileAndCall(
    v8::Local<v8::Context> context,
    const char* id,
    std::vector<v8::Local<v8::String>>* parameters,
    std::vector<v8::Local<v8::Value>>* arguments,
    node::Environment* optional_env);

// Where CompileAndCall finds bundles; FindJsBundle unless replaced.
using JsBundleLookup = const JsBundle* (*)(std::string_view id);

// Points CompileAndCall at `lookup` while alive (for tests).
class ScopedJsBundleLookupForTesting {
 public:
  explicit ScopedJsBundleLookupForTesting(JsBundleLookup lookup);
  ScopedJsBundleLookupForTesting(const ScopedJsBundleLookupForTesting&) =
      delete;
  ScopedJsBundleLookupForTesting& operator=(
      const ScopedJsBundleLookupForTesting&) = delete;
  ~ScopedJsBundleLookupForTesting();

 private:
  const JsBundleLookup previous_;
};

}  // namespace util
}  // namespace kestrune

#endif  // SHELL_COMMON_NODE_UTIL_H_
