#include "shell/common/node_util.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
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

// Compiled code of each bundle that runs more than once in this process:
// every later context (each frame, opened window and worker) compiles the
// bundle from it instead of parsing it again, which was most of the cost of
// a new window in a renderer. Made at the second run, so a bundle that runs
// once (a process's start-up script) costs nothing more. Keyed by the
// bundle and its parameter names.
class BundleCodeCache {
 public:
  static BundleCodeCache& Get() {
    static base::NoDestructor<BundleCodeCache> cache;
    return *cache;
  }

  // A copy of the cached data for `key`, or null; `*make` says whether this
  // run should make it.
  std::unique_ptr<v8::ScriptCompiler::CachedData> Find(const std::string& key,
                                                       bool* make) {
    base::AutoLock lock(lock_);
    Entry& entry = entries_[key];
    *make = false;
    if (entry.data.empty()) {
      *make = ++entry.runs == 2;
      return nullptr;
    }
    auto* bytes = new uint8_t[entry.data.size()];
    std::copy(entry.data.begin(), entry.data.end(), bytes);
    return std::make_unique<v8::ScriptCompiler::CachedData>(
        bytes, static_cast<int>(entry.data.size()),
        v8::ScriptCompiler::CachedData::BufferOwned);
  }

  void Store(const std::string& key, const v8::ScriptCompiler::CachedData& data) {
    base::AutoLock lock(lock_);
    entries_[key].data.assign(data.data, data.data + data.length);
  }

  // V8 refused the data: compile from source from now on.
  void Forget(const std::string& key) {
    base::AutoLock lock(lock_);
    entries_[key].data.clear();
  }

 private:
  struct Entry {
    int runs = 0;
    std::string data;
  };
  base::Lock lock_;
  std::map<std::string, Entry> entries_;
};

std::string CacheKey(v8::Isolate* isolate, const char* id,
                     std::vector<v8::Local<v8::String>>* parameters) {
  std::string key = id;
  if (parameters) {
    for (v8::Local<v8::String> parameter : *parameters) {
      v8::String::Utf8Value name(isolate, parameter);
      key += '\0';
      if (*name)
        key.append(*name, name.length());
    }
  }
  return key;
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
    const std::string key = CacheKey(isolate, id, parameters);
    bool make_cache = false;
    std::unique_ptr<v8::ScriptCompiler::CachedData> cached =
        BundleCodeCache::Get().Find(key, &make_cache);
    const bool consume = cached != nullptr;
    // The source takes ownership of the cached data.
    v8::ScriptCompiler::Source source(source_text, origin, cached.release());
    if (v8::ScriptCompiler::CompileFunction(
            context, &source, parameters ? parameters->size() : 0,
            parameters ? parameters->data() : nullptr,
            0, nullptr,
            consume ? v8::ScriptCompiler::kConsumeCodeCache
                    : v8::ScriptCompiler::kNoCompileOptions)
            .ToLocal(&function)) {
      if (consume && source.GetCachedData()->rejected)
        BundleCodeCache::Get().Forget(key);
      ran = function
                ->Call(context, v8::Null(isolate),
                       arguments ? static_cast<int>(arguments->size()) : 0,
                       arguments ? arguments->data() : nullptr)
                .ToLocal(&result);
      // After the run, so the functions it compiled lazily are in it too.
      if (ran && make_cache) {
        std::unique_ptr<v8::ScriptCompiler::CachedData> data(
            v8::ScriptCompiler::CreateCodeCacheForFunction(function));
        if (data && data->length > 0)
          BundleCodeCache::Get().Store(key, *data);
      }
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
