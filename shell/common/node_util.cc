#include "shell/common/node_util.h"

#include <string>

#include "base/logging.h"
#include "shell/common/js_bundles.h"

namespace kestrune::util {

namespace {

JsBundleLookup g_bundle_lookup = &FindJsBundle;

// Bundles live in read-only data for the life of the process, so V8 can use
// their bytes in place.
class StaticOneByteResource : public v8::String::ExternalOneByteStringResource {
 public:
  StaticOneByteResource(const char* data, size_t length)
      : data_(data), length_(length) {}
  const char* data() const override { return data_; }
  size_t length() const override { return length_; }

 private:
  const char* const data_;
  const size_t length_;
};

std::string ExceptionText(v8::Isolate* isolate, const v8::TryCatch& try_catch) {
  v8::Local<v8::Message> message = try_catch.Message();
  if (!message.IsEmpty()) {
    v8::String::Utf8Value text(isolate, message->Get());
    if (*text)
      return std::string(*text, text.length());
  }
  if (try_catch.HasTerminated())
    return "script execution has been terminated";
  return "no error message";
}

}  // namespace

v8::MaybeLocal<v8::Value> CompileAndCall(
    v8::Local<v8::Context> context,
    const char* id,
    std::vector<v8::Local<v8::String>>* parameters,
    std::vector<v8::Local<v8::Value>>* arguments,
    node::Environment* optional_env) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope handle_scope(isolate);
  v8::TryCatch try_catch(isolate);

  const JsBundle* bundle = g_bundle_lookup(id);
  if (!bundle)
    return v8::MaybeLocal<v8::Value>();

  v8::Local<v8::String> source_text;
  v8::Local<v8::String> name;
  v8::Local<v8::Function> function;
  v8::Local<v8::Value> result;
  bool ran = false;
  if (v8::String::NewExternalOneByte(
          isolate, new StaticOneByteResource(bundle->source, bundle->length))
          .ToLocal(&source_text) &&
      v8::String::NewFromUtf8(isolate, id).ToLocal(&name)) {
    v8::ScriptOrigin origin(isolate, name);
    v8::ScriptCompiler::Source source(source_text, origin);
    if (v8::ScriptCompiler::CompileFunction(
            context, &source, parameters ? parameters->size() : 0,
            parameters ? parameters->data() : nullptr)
            .ToLocal(&function)) {
      ran = function
                ->Call(context, v8::Null(isolate),
                       arguments ? static_cast<int>(arguments->size()) : 0,
                       arguments ? arguments->data() : nullptr)
                .ToLocal(&result);
    }
  }

  if (try_catch.HasCaught() || !ran) {
    LOG(ERROR) << "Failed to CompileAndCall kestrune script (" << id
               << "): " << ExceptionText(isolate, try_catch);
    return v8::MaybeLocal<v8::Value>();
  }
  return handle_scope.Escape(result);
}

ScopedJsBundleLookupForTesting::ScopedJsBundleLookupForTesting(
    JsBundleLookup lookup)
    : previous_(g_bundle_lookup) {
  g_bundle_lookup = lookup;
}

ScopedJsBundleLookupForTesting::~ScopedJsBundleLookupForTesting() {
  g_bundle_lookup = previous_;
}

}  // namespace kestrune::util
