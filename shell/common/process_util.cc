/*
 * Answers which kind of process this is from the command line's type switch, and raises JavaScript
 * warnings through a process object. Each process query looks at the testing override first and
 * only then at the switch or its cached answer, so an override works even after the cache is
 * filled. The context form of EmitWarning finds the process object and hands over to the other
 * form.
 */
#include "shell/common/process_util.h"

#include <atomic>
#include <iterator>
#include <utility>

#include "base/command_line.h"
#include "content/public/common/content_switches.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/locker.h"
#include "shell/common/gin_helper/microtasks_scope.h"

namespace kestrune {

namespace {

// Null means no override, while a pointer to an empty string means the browser process. The string
// belongs to a live ScopedProcessTypeForTesting.
std::atomic<const std::string*> g_process_type_for_testing{nullptr};

std::string ReadProcessTypeSwitch() {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return std::string();
  return base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
      switches::kProcessType);
}

}  // namespace

std::string GetProcessType() {
  if (const std::string* type = g_process_type_for_testing.load())
    return *type;
  // Not cached, unlike the four tests below, so a command line set up later is still seen.
  return ReadProcessTypeSwitch();
}

bool IsBrowserProcess() {
  if (const std::string* type = g_process_type_for_testing.load())
    return type->empty();
  // Set by the first call that finds no override. That call must come after the command line is
  // set up, or the empty type read before then stays as the answer.
  static const bool result = ReadProcessTypeSwitch().empty();
  return result;
}

bool IsRendererProcess() {
  if (const std::string* type = g_process_type_for_testing.load())
    return *type == switches::kRendererProcess;
  static const bool result =
      ReadProcessTypeSwitch() == switches::kRendererProcess;
  return result;
}

bool IsUtilityProcess() {
  if (const std::string* type = g_process_type_for_testing.load())
    return *type == switches::kUtilityProcess;
  static const bool result =
      ReadProcessTypeSwitch() == switches::kUtilityProcess;
  return result;
}

bool IsZygoteProcess() {
  if (const std::string* type = g_process_type_for_testing.load())
    return *type == switches::kZygoteProcess;
  static const bool result =
      ReadProcessTypeSwitch() == switches::kZygoteProcess;
  return result;
}

// Publishes the address of a member, which works because process_type_ is declared, and so built,
// before previous_. The exchange also yields the outer scope's pointer, or null.
ScopedProcessTypeForTesting::ScopedProcessTypeForTesting(
    std::string process_type)
    : process_type_(std::move(process_type)),
      previous_(g_process_type_for_testing.exchange(&process_type_)) {}

// Runs before process_type_ is destroyed, so the global moves off the string while it still
// exists. Ending scopes out of order would put back a pointer to a dead string.
ScopedProcessTypeForTesting::~ScopedProcessTypeForTesting() {
  g_process_type_for_testing.store(previous_);
}

}  // namespace kestrune

namespace gin_helper {

void EmitWarning(v8::Isolate* isolate,
                 v8::Local<v8::Object> process,
                 std::string_view message,
                 std::string_view warning_type) {
  gin_helper::Locker locker(isolate);
  v8::HandleScope handle_scope(isolate);
  if (process.IsEmpty())
    return;
  v8::Local<v8::Context> lookup_context;
  // Without a creation context the lookup uses the entered one, which is empty when none is
  // entered; hence the second check.
  if (!process->GetCreationContext().ToLocal(&lookup_context))
    lookup_context = isolate->GetCurrentContext();
  if (lookup_context.IsEmpty())
    return;
  v8::Local<v8::Value> emit_warning;
  {
    // Entered for the lookup alone, because the call further down runs in the function's own
    // context, which may be a different one.
    v8::Context::Scope lookup_scope(lookup_context);
    if (!process->Get(lookup_context, gin::StringToV8(isolate, "emitWarning"))
             .ToLocal(&emit_warning) ||
        !emit_warning->IsFunction()) {
      // Deleted or replaced by a script: the warning is dropped.
      return;
    }
  }
  v8::Local<v8::Function> function = emit_warning.As<v8::Function>();
  v8::Local<v8::Context> context =
      function->GetCreationContext().FromMaybe(lookup_context);
  // Declared before the context scope, so it is destroyed after that context has been left.
  gin_helper::MicrotasksScope microtasks_scope(
      isolate, context->GetMicrotaskQueue(), true,
      v8::MicrotasksScope::kRunMicrotasks);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> args[] = {
      gin::StringToV8(isolate, message),
      gin::StringToV8(isolate, warning_type),
      gin::StringToV8(isolate, std::string_view()),
  };
  // An empty handle must not reach Call, so one failed conversion drops the warning.
  for (const auto& arg : args) {
    if (arg.IsEmpty())
      return;
  }
  // The result is of no interest; an exception stays pending for the
  // caller's handling.
  v8::MaybeLocal<v8::Value> result =
      function->Call(context, function, std::size(args), args);
  (void)result;
}

void EmitWarning(v8::Local<v8::Context> node_context,
                 std::string_view message,
                 std::string_view warning_type) {
  v8::Isolate* isolate = node_context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(node_context);
  v8::Local<v8::Value> process;
  // A global without "process" yields undefined, which fails the object test; a getter that throws
  // yields no value. Both end here without a warning.
  if (!node_context->Global()
           ->Get(node_context, gin::StringToV8(isolate, "process"))
           .ToLocal(&process) ||
      !process->IsObject()) {
    return;
  }
  EmitWarning(isolate, process.As<v8::Object>(), message, warning_type);
}

}  // namespace gin_helper
