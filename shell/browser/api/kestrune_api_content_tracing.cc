// process._linkedBinding("kestrune_browser_content_tracing"): records the
// process's trace events into a file through the tracing controller.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"
#include "base/trace_event/trace_config.h"
#include "content/public/browser/tracing_controller.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

using content::TracingController;

namespace gin {

// Lets StartRecording read its argument with args->GetNext(&config). A false return becomes a
// conversion error there, while an exception thrown by a getter during these reads is caught by
// its TryCatch.
template <>
struct Converter<base::trace_event::TraceConfig> {
  // {categoryFilter, traceOptions} as the text forms, else the whole object
  // as the dictionary form.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::trace_event::TraceConfig* out) {
    if (val.IsEmpty() || !val->IsObject())
      return false;
    gin_helper::Dictionary options(isolate, val.As<v8::Object>());
    std::string category_filter;
    std::string trace_options;
    // Both keys have to convert to strings for the text form. With {categoryFilter: "a"} alone the
    // second Get fails, and the whole object is read through the dictionary form below instead.
    if (options.Get("categoryFilter", &category_filter) &&
        options.Get("traceOptions", &trace_options)) {
      *out = base::trace_event::TraceConfig(category_filter, trace_options);
      return true;
    }
    base::Value::Dict dict;
    if (!ConvertFromV8(isolate, val, &dict))
      return false;
    *out = base::trace_event::TraceConfig(dict);
    return true;
  }
};

}  // namespace gin

namespace {

constexpr char kNoTraceInProgress[] =
    "Failed to stop tracing - no trace in progress";
constexpr char kStopFailed[] = "Failed to stop tracing";
constexpr char kNoTemporaryFile[] =
    "Failed to create temporary file for trace data";
constexpr char kWriteFailed[] = "Failed to write trace data to ";
constexpr char kAlreadyTracing[] =
    "Failed to start tracing - a trace is already in progress";

using Categories = std::vector<std::string>;

v8::Local<v8::Promise> GetCategories(v8::Isolate* isolate) {
  gin_helper::Promise<Categories> promise(isolate);
  // The handle is taken before the promise moves into the callback, because the local promise is
  // no longer usable after that. The other methods here keep the same order.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  TracingController::GetInstance()->GetCategories(base::BindOnce(
      [](gin_helper::Promise<Categories> promise,
         const std::set<std::string>& categories) {
        // The set is sorted and free of duplicates, so the array that script receives is too.
        gin_helper::Promise<Categories>::ResolvePromise(
            std::move(promise), Categories(categories.begin(), categories.end()));
      },
      std::move(promise)));
  return handle;
}

// Fails in two ways: unreadable options leave an exception pending and return an empty handle,
// while a refused start returns a promise that is already rejected.
v8::Local<v8::Value> StartRecording(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  base::trace_event::TraceConfig config;
  bool converted = false;
  {
    // The inner block ends this TryCatch before ThrowConversionError below runs. Inside its scope
    // the conversion error would be caught here and never reach script.
    v8::TryCatch try_catch(isolate);
    converted = args->GetNext(&config);
    // Options whose reading threw start no trace, and make no promise.
    if (try_catch.HasCaught()) {
      try_catch.ReThrow();
      return {};
    }
  }
  if (!converted) {
    args->ThrowConversionError();
    return {};
  }
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // Held by raw pointer so that a refused start can still reach the promise. Had it been moved
  // into the callback, it would be gone together with the callback when StartTracing returns
  // false.
  auto* pending = new gin_helper::Promise<void>(std::move(promise));
  if (!TracingController::GetInstance()->StartTracing(
          config, base::BindOnce(
                      [](gin_helper::Promise<void>* raw) {
                        // Takes ownership back from the raw pointer, so the promise is freed once
                        // it has been resolved. The refusal branch below does the same for the
                        // case where no trace starts.
                        std::unique_ptr<gin_helper::Promise<void>> owned(raw);
                        owned->Resolve();
                      },
                      pending))) {
    // A second recording cannot start beside the first: the caller must
    // not take this one for started.
    std::unique_ptr<gin_helper::Promise<void>> owned(pending);
    owned->RejectWithErrorMessage(kAlreadyTracing);
  }
  return handle;
}

// Settles the stop of a recording into `path`. A temporary file made for
// it is removed unless the trace went into it.
void StopTracing(gin_helper::Promise<base::FilePath> promise,
                 bool is_temporary,
                 std::optional<base::FilePath> path) {
  // Captures the promise by reference, so the local promise has to hold the real one whenever this
  // is called. The file is deleted on the thread pool because deleting may block.
  auto fail = [&](const std::string& message) {
    if (is_temporary && path) {
      base::ThreadPool::PostTask(
          FROM_HERE, {base::MayBlock(), base::TaskPriority::BEST_EFFORT},
          base::BindOnce([](const base::FilePath& file) {
            base::DeleteFile(file);
          }, *path));
    }
    promise.RejectWithErrorMessage(message);
  };
  TracingController* controller = TracingController::GetInstance();
  // Tested before the path, so a stop without a running trace gets this message even if the
  // temporary file could not be made. If one was made, fail removes it.
  if (!controller->IsTracing())
    return fail(kNoTraceInProgress);
  if (!path)
    return fail(kNoTemporaryFile);

  // Whichever comes first of the refusal and the written file settles it.
  auto shared = std::make_shared<gin_helper::Promise<base::FilePath>>(
      std::move(promise));
  // The file is written after this function has returned, so the callback gets its own copies of
  // the path and the flag and a shared hold on the promise.
  scoped_refptr<TracingController::TraceDataEndpoint> endpoint =
      TracingController::CreateFileEndpoint(
          *path, base::BindOnce(
                     [](std::shared_ptr<gin_helper::Promise<base::FilePath>>
                            promise,
                        base::FilePath path, bool is_temporary, bool written) {
                       // Empty once the refusal branch below has taken the promise back. It is
                       // settled there, and fail also sees to the temporary file.
                       if (promise->IsEmpty())
                         return;
                       if (written) {
                         promise->Resolve(path);
                         return;
                       }
                       if (is_temporary)
                         base::DeleteFile(path);
                       promise->RejectWithErrorMessage(kWriteFailed +
                                                       path.value());
                     },
                     shared, *path, is_temporary));
  if (!controller->StopTracing(std::move(endpoint))) {
    // fail works on the local promise, which was moved into the shared one above. Moving it back
    // also empties the shared one, which turns a later endpoint callback into a no-op.
    promise = std::move(*shared);
    fail(kStopFailed);
  }
}

v8::Local<v8::Promise> StopRecording(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Promise<base::FilePath> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();

  // Anything but a non-empty string means "no path": a temporary file.
  base::FilePath path;
  v8::Local<v8::Value> first = args->PeekNext();
  if (!first.IsEmpty() && first->IsString() &&
      gin::ConvertFromV8(isolate, first, &path) && !path.empty()) {
    // The false marks the file as the caller's own, so no failure deletes it.
    StopTracing(std::move(promise), false, path);
    return handle;
  }

  // Making the file blocks, so it happens on the thread pool, and the reply returns to this
  // sequence to settle the promise. Whether a trace is running is therefore checked only after the
  // file exists. A nullopt result is passed on and rejected in StopTracing.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
      base::BindOnce([]() -> std::optional<base::FilePath> {
        base::FilePath temporary;
        if (!base::CreateTemporaryFile(&temporary))
          return std::nullopt;
        return temporary;
      }),
      base::BindOnce(&StopTracing, std::move(promise), true));
  return handle;
}

v8::Local<v8::Promise> GetTraceBufferUsage(v8::Isolate* isolate) {
  gin_helper::Promise<gin_helper::Dictionary> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  TracingController::GetInstance()->GetTraceBufferUsage(base::BindOnce(
      [](gin_helper::Promise<gin_helper::Dictionary> promise,
         float percent_full, size_t approximate_count) {
        // The callback may run with no script call on the stack, so it opens its own scope for the
        // handles it creates.
        v8::HandleScope handle_scope(promise.isolate());
        gin_helper::Dictionary usage =
            gin_helper::Dictionary::CreateEmpty(promise.isolate());
        usage.Set("percentage", percent_full);
        usage.Set("value", approximate_count);
        promise.Resolve(usage);
      },
      std::move(promise)));
  return handle;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("getCategories", &GetCategories);
  dict.SetMethod("startRecording", &StartRecording);
  dict.SetMethod("stopRecording", &StopRecording);
  dict.SetMethod("getTraceBufferUsage", &GetTraceBufferUsage);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_content_tracing,
                                     Initialize)
