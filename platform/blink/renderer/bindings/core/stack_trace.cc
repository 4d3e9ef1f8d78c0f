/*
 * Builds the text of an error's stack in place of V8's own. V8 calls PrepareStackTrace with the
 * error and its call sites; a context without a world goes to Node's formatter, a world's own hook
 * comes next, and otherwise the result is the error as a string plus a line per site. FormatSite
 * makes such a line by calling the site's script methods by name, with Text turning the answers
 * into strings where empty means absent.
 */
#include "blink/renderer/bindings/core/stack_trace.h"

#include <string>

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "node.h"

namespace blink {

namespace {

// Calls a no-argument method of a call site.
v8::Local<v8::Value> CallSiteGet(v8::Local<v8::Context> context,
                                 v8::Local<v8::Object> site,
                                 const char* method) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Value> fn;
  // A site without the method reads as undefined, which becomes an empty string in Text and false
  // in flag().
  if (!site->Get(context, bindings::V8AtomicString(isolate, method))
           .ToLocal(&fn) ||
      !fn->IsFunction())
    return v8::Undefined(isolate);
  v8::Local<v8::Value> result;
  if (!fn.As<v8::Function>()->Call(context, site, 0, nullptr).ToLocal(&result))
    return v8::Undefined(isolate);
  return result;
}

std::string Text(v8::Isolate* isolate, v8::Local<v8::Value> v) {
  if (v.IsEmpty() || v->IsNullOrUndefined())
    return std::string();
  if (v->IsString())
    return bindings::ToStdString(isolate, v);
  // The cast keeps decimals out: 12 becomes "12", where a double would print as "12.000000".
  if (v->IsNumber())
    return std::to_string(static_cast<long long>(v.As<v8::Number>()->Value()));
  return std::string();
}

std::string FormatSite(v8::Local<v8::Context> context,
                       v8::Local<v8::Object> site) {
  v8::Isolate* isolate = context->GetIsolate();
  auto get = [&](const char* m) { return CallSiteGet(context, site, m); };
  auto flag = [&](const char* m) { return get(m)->BooleanValue(isolate); };
  std::string file = Text(isolate, get("getScriptNameOrSourceURL"));
  std::string line = Text(isolate, get("getLineNumber"));
  std::string column = Text(isolate, get("getColumnNumber"));
  std::string location;
  if (flag("isNative")) {
    location = "native";
  } else {
    // Eval code without a name shows where it was evaluated, then the placeholder, as in "eval at
    // f (a.js:3:5), <anonymous>:1:7".
    if (file.empty() && flag("isEval"))
      location = Text(isolate, get("getEvalOrigin")) + ", ";
    location += file.empty() ? "<anonymous>" : file;
    // A column is shown only after a line, as in "a.js:3:5"; without a line the name stands alone.
    if (!line.empty())
      location += ":" + line + (column.empty() ? "" : ":" + column);
  }
  std::string function = Text(isolate, get("getFunctionName"));
  std::string prefix = flag("isAsync") ? "async " : "";
  if (flag("isConstructor"))
    return prefix + "new " + (function.empty() ? "<anonymous>" : function) +
           " (" + location + ")";
  // Method calls show the receiver's type. Type "Foo", function "bar" and method "baz" give
  // "Foo.bar [as baz]".
  if (!flag("isToplevel")) {
    std::string type = Text(isolate, get("getTypeName"));
    std::string method = Text(isolate, get("getMethodName"));
    std::string name;
    if (!function.empty()) {
      // A function name that already starts with the type, such as "Foo.bar" on "Foo", gets no
      // second "Foo.".
      if (!type.empty() && function.rfind(type, 0) != 0)
        name = type + ".";
      name += function;
      // The alias is left out when the function name ends in the method name, as "Foo.bar" does
      // for "bar".
      if (!method.empty() && function.size() >= method.size() &&
          function.compare(function.size() - method.size(), method.size(),
                           method) != 0)
        name += " [as " + method + "]";
    } else {
      name = type + "." + (method.empty() ? "<anonymous>" : method);
    }
    return prefix + name + " (" + location + ")";
  }
  if (!function.empty())
    return prefix + function + " (" + location + ")";
  // Unnamed top-level code has just a location, without parentheses.
  return prefix + location;
}

v8::MaybeLocal<v8::Value> PrepareStackTrace(v8::Local<v8::Context> context,
                                            v8::Local<v8::Value> error,
                                            v8::Local<v8::Array> sites) {
  if (!ScriptState::WorldOf(context))
    return node::PrepareStackTraceCallback(context, error, sites);
  v8::Isolate* isolate = context->GetIsolate();
  // The world's own Error.prepareStackTrace, as V8 would call it.
  v8::Local<v8::Value> error_ctor;
  if (context->Global()
          ->Get(context, bindings::V8AtomicString(isolate, "Error"))
          .ToLocal(&error_ctor) &&
      error_ctor->IsObject()) {
    v8::Local<v8::Value> hook;
    if (error_ctor.As<v8::Object>()
            ->Get(context, bindings::V8AtomicString(isolate, "prepareStackTrace"))
            .ToLocal(&hook) &&
        hook->IsFunction()) {
      // The hook's result is returned as it is, so a page may get something other than a string as
      // its stack.
      v8::Local<v8::Value> args[] = {error, sites};
      return hook.As<v8::Function>()->Call(context, error_ctor, 2, args);
    }
  }
  std::string out;
  v8::Local<v8::String> header;
  {
    // Turning the error into a string can run page code that throws; catching that here lets the
    // frames still be listed.
    v8::TryCatch try_catch(isolate);
    if (error->ToString(context).ToLocal(&header))
      out = bindings::ToStdString(isolate, header);
    else
      out = "<error>";
  }
  for (uint32_t i = 0; i < sites->Length(); ++i) {
    v8::Local<v8::Value> site;
    if (!sites->Get(context, i).ToLocal(&site) || !site->IsObject())
      continue;
    out += "\n    at " + FormatSite(context, site.As<v8::Object>());
  }
  return bindings::V8String(isolate, out);
}

}  // namespace

void InstallStackTraceFormatting(v8::Isolate* isolate) {
  isolate->SetPrepareStackTraceCallback(PrepareStackTrace);
}

}  // namespace blink
