/*
 * Builds the script-visible console object of a context and turns each call on it into a text
 * message for the embedder. InstallConsole saves the engine's own console under a private key,
 * then replaces it with functions that share one callback, ConsoleMethod, each carrying its index
 * into kMethods. ConsoleMethod looks up its entry, optionally forwards the raw arguments to the
 * saved console, formats a message, and delivers it to the frame's client or, without one, to the
 * current thread's script host. The save has to come before the replacement, because forwarding
 * finds the engine's console only through that key.
 */
#include "blink/renderer/bindings/core/console.h"

#include <map>
#include <string>
#include <vector>

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/thread_script_host.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"

namespace blink {

namespace {

enum class Method {
  kLog, kInfo, kDebug, kWarn, kError, kTrace, kDir, kAssert, kTable, kGroup,
  kGroupCollapsed, kGroupEnd, kCount, kCountReset, kTime, kTimeEnd, kTimeLog,
  kClear, kTimeline
};

// Pairs a script-visible name with its behaviour. Several names may share one Method, but
// forwarding uses the name, so "dirxml" still reaches the engine's dirxml and not its dir.
struct MethodEntry {
  const char* name;
  Method method;
};

// A row's index is stored in its function when the console is installed and read back on each
// call. Both sides use this same array, so rows may be reordered freely.
constexpr MethodEntry kMethods[] = {
    {"log", Method::kLog},       {"info", Method::kInfo},
    {"debug", Method::kDebug},   {"warn", Method::kWarn},
    {"error", Method::kError},   {"trace", Method::kTrace},
    {"dir", Method::kDir},       {"dirxml", Method::kDir},
    {"assert", Method::kAssert}, {"table", Method::kTable},
    {"group", Method::kGroup},   {"groupCollapsed", Method::kGroupCollapsed},
    {"groupEnd", Method::kGroupEnd}, {"count", Method::kCount},
    {"countReset", Method::kCountReset}, {"time", Method::kTime},
    {"timeEnd", Method::kTimeEnd}, {"timeLog", Method::kTimeLog},
    {"clear", Method::kClear},
    // Marks for a profiler's timeline: nothing is recorded without one.
    {"timeStamp", Method::kTimeline}, {"profile", Method::kTimeline},
    {"profileEnd", Method::kTimeline},
};

// How one argument reads in a message.
std::string Describe(v8::Isolate* isolate, v8::Local<v8::Context> context,
                     v8::Local<v8::Value> value) {
  // Conversion can run page script, such as toJSON or toString. This catches what it throws, so
  // logging a value does not raise an exception in the caller.
  v8::TryCatch try_catch(isolate);
  if (value->IsString())
    return bindings::ToStdString(isolate, value);
  // Functions and native errors skip JSON, which would drop a function and show an error as "{}";
  // ToString gives the source text or "TypeError: ..." instead. An object that JSON refuses, such
  // as a cyclic one, also falls through to ToString.
  if (value->IsObject() && !value->IsFunction() && !value->IsNativeError()) {
    v8::Local<v8::String> json;
    if (v8::JSON::Stringify(context, value).ToLocal(&json))
      return bindings::ToStdString(isolate, json);
  }
  v8::Local<v8::String> text;
  if (value->ToString(context).ToLocal(&text))
    return bindings::ToStdString(isolate, text);
  // Reached when ToString throws, as it does for a symbol.
  return "<value>";
}

// The arguments as a message, with %s %d %i %f %o %O %c substitutions.
std::string Format(const v8::FunctionCallbackInfo<v8::Value>& info, int first) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  std::string out;
  int next = first;
  // Only a leading string acts as a format; otherwise all the arguments are joined by spaces. For
  // example, ("a %d b", 3.7, "x") gives "a 3 b", and the unused "x" is then appended, making "a 3
  // b x".
  if (next < info.Length() && info[next]->IsString()) {
    std::string format = bindings::ToStdString(isolate, info[next++]);
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%' || i + 1 >= format.size()) {
        out.push_back(format[i]);
        continue;
      }
      char conversion = format[i + 1];
      if (conversion == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      // For an unknown conversion, or when the arguments have run out, only the '%' is copied. The
      // next character is copied on the following pass, so "%s" without an argument stays "%s".
      if (std::string("sdifoOc").find(conversion) == std::string::npos ||
          next >= info.Length()) {
        out.push_back(format[i]);
        continue;
      }
      v8::Local<v8::Value> arg = info[next++];
      ++i;
      // The argument of %c is consumed but prints nothing; without consuming it, later conversions
      // would be shifted by one.
      if (conversion == 'c')
        continue;
      if (conversion == 'd' || conversion == 'i') {
        double n = arg->NumberValue(context).FromMaybe(0);
        out += std::to_string(static_cast<long long>(n));
      } else if (conversion == 'f') {
        // Goes through the script's number-to-string conversion, so 1.5 prints as "1.5" and not
        // with the six decimals of std::to_string.
        v8::Local<v8::String> s;
        if (arg->ToNumber(context).ToLocalChecked()->ToString(context).ToLocal(&s))
          out += bindings::ToStdString(isolate, s);
      } else {
        out += Describe(isolate, context, arg);
      }
    }
  }
  for (; next < info.Length(); ++next) {
    if (!out.empty())
      out.push_back(' ');
    out += Describe(isolate, context, info[next]);
  }
  return out;
}

// One flag for all contexts, read on every call, so a change also affects consoles that are
// already installed.
bool g_calls_to_inspector = false;

// ForApi returns the same private symbol for the same name within an isolate, so installing and
// forwarding agree on the key while page script can't see the property.
v8::Local<v8::Private> BuiltinConsoleKey(v8::Isolate* isolate) {
  return v8::Private::ForApi(
      isolate, bindings::V8AtomicString(isolate, "kestrune:builtinConsole"));
}

// Hands the call on to the engine's own console method of the same name.
void CallBuiltinConsole(const v8::FunctionCallbackInfo<v8::Value>& info,
                        const char* name) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Keeps an exception from the engine's console from reaching the script that logged.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> builtin;
  if (!context->Global()
           ->GetPrivate(context, BuiltinConsoleKey(isolate))
           .ToLocal(&builtin) ||
      !builtin->IsObject())
    return;
  v8::Local<v8::Value> fn;
  if (!builtin.As<v8::Object>()
           ->Get(context, bindings::V8AtomicString(isolate, name))
           .ToLocal(&fn) ||
      !fn->IsFunction())
    return;
  std::vector<v8::Local<v8::Value>> args;
  for (int i = 0; i < info.Length(); ++i)
    args.push_back(info[i]);
  v8::Local<v8::Value> ignored;
  if (!fn.As<v8::Function>()
           ->Call(context, builtin, info.Length(), args.data())
           .ToLocal(&ignored))
    return;
}

void ConsoleMethod(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  LocalFrame* frame = LocalFrame::FromContext(context);
  FrameClient* client = frame ? frame->client() : nullptr;
  const MethodEntry& entry =
      kMethods[info.Data().As<v8::Int32>()->Value()];
  auto method = entry.method;
  // Comes before the switch, so that methods which return early there, such as clear or groupEnd,
  // still reach the engine's console.
  if (g_calls_to_inspector)
    CallBuiltinConsole(info, entry.name);
  ConsoleLevel level = ConsoleLevel::kInfo;
  std::string message;
  switch (method) {
    case Method::kDebug:
      level = ConsoleLevel::kDebug;
      message = Format(info, 0);
      break;
    case Method::kWarn:
      level = ConsoleLevel::kWarning;
      message = Format(info, 0);
      break;
    case Method::kError:
      level = ConsoleLevel::kError;
      message = Format(info, 0);
      break;
    case Method::kAssert:
      // With no arguments the assertion counts as failed. assert(false, "x %d", 2) formats from
      // the second argument on and gives "Assertion failed: x 2".
      if (info.Length() > 0 && info[0]->BooleanValue(isolate))
        return;
      level = ConsoleLevel::kError;
      message = "Assertion failed";
      if (info.Length() > 1)
        message += ": " + Format(info, 1);
      break;
    case Method::kCount:
    case Method::kCountReset: {
      // Counters are kept per thread and keyed by label. Two count() calls give "default: 1" and
      // "default: 2"; after countReset(), which sends no message itself, the next one gives
      // "default: 1" again.
      static thread_local std::map<std::string, int> counts;
      std::string label = info.Length() > 0 && !info[0]->IsUndefined()
                              ? Describe(isolate, context, info[0])
                              : "default";
      if (method == Method::kCountReset) {
        counts[label] = 0;
        return;
      }
      message = label + ": " + std::to_string(++counts[label]);
      break;
    }
    case Method::kGroupEnd:
    case Method::kClear:
    case Method::kTime:
    case Method::kTimeline:
      return;
    default:
      message = Format(info, 0);
  }
  // The thread's host is consulted only when the context has no frame client. With neither, the
  // message is dropped before the stack is captured.
  ThreadScriptHost* host = client ? nullptr : ThreadScriptHost::Current();
  if (!client && !host)
    return;
  int line = 0;
  std::string source;
  // One frame is enough, since only the caller's position is reported. With no script on the
  // stack, the line stays 0 and the source empty.
  v8::Local<v8::StackTrace> stack = v8::StackTrace::CurrentStackTrace(isolate, 1);
  if (stack->GetFrameCount() > 0) {
    v8::Local<v8::StackFrame> top = stack->GetFrame(isolate, 0);
    line = top->GetLineNumber();
    source = bindings::ToStdString(isolate, top->GetScriptNameOrSourceURL());
  }
  if (client)
    client->AddConsoleMessage(level, message, line, source);
  else
    host->AddConsoleMessage(level, message, line, source);
}

}  // namespace

void SetConsoleCallsToInspector(bool enabled) {
  g_calls_to_inspector = enabled;
}

// Meant to run once per context. A second run would save this console as the engine's own, and
// with forwarding on each call would then call itself.
void InstallConsole(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Value> builtin;
  if (context->Global()
          ->Get(context, bindings::V8AtomicString(isolate, "console"))
          .ToLocal(&builtin) &&
      builtin->IsObject()) {
    context->Global()
        ->SetPrivate(context, BuiltinConsoleKey(isolate), builtin)
        .Check();
  }
  v8::Local<v8::Object> console = v8::Object::New(isolate);
  for (size_t index = 0; index < std::size(kMethods); ++index) {
    const MethodEntry& entry = kMethods[index];
    v8::Local<v8::Function> fn;
    // kThrow makes using one of these functions with "new" a TypeError.
    if (!v8::Function::New(context, ConsoleMethod,
                           v8::Int32::New(isolate, static_cast<int>(index)),
                           0, v8::ConstructorBehavior::kThrow)
             .ToLocal(&fn))
      continue;
    fn->SetName(bindings::V8AtomicString(isolate, entry.name));
    console->Set(context, bindings::V8AtomicString(isolate, entry.name), fn)
        .Check();
  }
  // DontEnum is the only attribute set, so the global stays writable and configurable but is not
  // listed when the global object is enumerated.
  context->Global()
      ->DefineOwnProperty(context, bindings::V8AtomicString(isolate, "console"),
                          console, v8::DontEnum)
      .Check();
}

}  // namespace blink
