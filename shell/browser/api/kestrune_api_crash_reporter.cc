// process._linkedBinding("kestrune_browser_crash_reporter"): the native half
// of the crashReporter module. Defaults and checks live in the script half
// (lib/browser/api/crash-reporter.js); this only converts and forwards.

#include <string>
#include <utility>
#include <vector>

#include "gin/converter.h"
#include "shell/common/api/kestrune_api_crash_reporter_native.h"
#include "shell/common/gin_converters/time_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

namespace crash_reporter = kestrune::api::crash_reporter;

// An object whose enumerable properties, own and inherited, all hold
// strings. Anything else fails the conversion, so the call throws the
// argument error instead of starting with half the annotations.
struct StringObject {
  // Filled only when the whole object has converted; Start() below passes it on as a plain map.
  crash_reporter::StringMap map;
};

}  // namespace

namespace gin {

// A type of its own gives the two annotation arguments this strict rule. The specialization has to
// stand before Initialize(), whose SetMethod() calls instantiate the converters of the bound
// functions.
template <>
struct Converter<StringObject> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     StringObject* out) {
    if (!IsDictionaryObject(val))
      return false;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> object = val.As<v8::Object>();
    v8::Local<v8::Array> names;
    // Index keys are included and turned into strings, so { 0: "a" } gives the entry "0" with the
    // value "a". The result is empty when JavaScript throws on the way, for example in a proxy's
    // trap.
    if (!object
             ->GetPropertyNames(context,
                                v8::KeyCollectionMode::kIncludePrototypes,
                                static_cast<v8::PropertyFilter>(
                                    v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                                v8::IndexFilter::kIncludeIndices,
                                v8::KeyConversionMode::kConvertToString)
             .ToLocal(&names)) {
      return false;
    }
    // Collected in a local map, so that a failure halfway leaves `out` as the caller passed it.
    crash_reporter::StringMap map;
    for (uint32_t i = 0; i < names->Length(); ++i) {
      v8::Local<v8::Value> name;
      v8::Local<v8::Value> value;
      std::string name_string;
      std::string value_string;
      // Get() may run a getter, and one that throws ends the conversion. IsString() comes before
      // the value is converted, so nothing is coerced: { a: "1", b: 2 } fails at b, and the entry
      // for a goes away with the local map.
      if (!names->Get(context, i).ToLocal(&name) ||
          !Converter<std::string>::FromV8(isolate, name, &name_string) ||
          !object->Get(context, name).ToLocal(&value) || !value->IsString() ||
          !Converter<std::string>::FromV8(isolate, value, &value_string)) {
        return false;
      }
      // An own property shadows an inherited one of the same name, and own
      // names come first.
      map.emplace(std::move(name_string), std::move(value_string));
    }
    out->map = std::move(map);
    return true;
  }
};

// Makes one element of the array that getUploadedReports() returns; gin's vector converter calls
// this for each report.
template <>
struct Converter<crash_reporter::UploadedReport> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const crash_reporter::UploadedReport& report) {
    v8::Local<v8::Object> object = v8::Object::New(isolate);
    gin_helper::Dictionary dict(isolate, object);
    // The base::Time needs the converter from time_converter.h, although nothing here names that
    // header's contents.
    dict.Set("date", report.date);
    dict.Set("id", report.id);
    return object;
  }
};

}  // namespace gin

namespace {

// Taking the maps as StringObject lets the bad ones fail before the native Start() runs. That
// matters because the native call takes effect only once per process.
void Start(const std::string& submit_url,
           bool upload_to_server,
           bool ignore_system_crash_handler,
           bool rate_limit,
           bool compress,
           const StringObject& global_extra,
           const StringObject& extra,
           bool is_node_process) {
  crash_reporter::Start(submit_url, upload_to_server,
                        ignore_system_crash_handler, rate_limit, compress,
                        global_extra.map, extra.map, is_node_process);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  // Bound to the wrapper above and not to crash_reporter::Start, to get the strict conversion. The
  // other functions take only strings and booleans, or nothing, and are bound directly.
  dict.SetMethod("start", &Start);
  dict.SetMethod("addExtraParameter", &crash_reporter::AddExtraParameter);
  dict.SetMethod("removeExtraParameter", &crash_reporter::RemoveExtraParameter);
  dict.SetMethod("getParameters", &crash_reporter::GetParameters);
  dict.SetMethod("getUploadedReports", &crash_reporter::GetUploadedReports);
  dict.SetMethod("setUploadToServer", &crash_reporter::SetUploadToServer);
  dict.SetMethod("getUploadToServer", &crash_reporter::GetUploadToServer);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_crash_reporter,
                                     Initialize)
