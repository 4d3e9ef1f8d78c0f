// process._linkedBinding("kestrune_common_shell"): the `shell` module, a
// binding over platform_util that turns its callbacks into promises.

#include <string>
#include <utility>

#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "gin/converter_base.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/platform_util.h"
#include "url/gurl.h"

namespace {

// A path argument: a string, or null for the empty path. Anything else
// throws the argument TypeError.
bool GetPathArgument(gin_helper::Arguments* args, base::FilePath* path) {
  // Null is tested before the conversion so that it becomes the empty path. With no argument at
  // all the peeked handle is empty, so the IsEmpty check must come before IsNull; that case then
  // fails in GetNext and throws.
  v8::Local<v8::Value> next = args->PeekNext();
  if (!next.IsEmpty() && next->IsNull()) {
    // Peeking does not consume, so the null is skipped to leave the arguments where a successful
    // GetNext would.
    args->Skip();
    *path = base::FilePath();
    return true;
  }
  if (args->GetNext(path))
    return true;
  args->ThrowConversionError();
  return false;
}

void ShowItemInFolder(gin_helper::Arguments* args) {
  base::FilePath path;
  if (GetPathArgument(args, &path))
    platform_util::ShowItemInFolder(path);
}

// The promise resolves even when opening fails: its value is the error text handed to the
// callback, so script must inspect the string and not wait for a rejection. A bad argument throws
// at once instead of giving a promise.
v8::Local<v8::Value> OpenPath(gin_helper::Arguments* args) {
  base::FilePath path;
  if (!GetPathArgument(args, &path))
    return v8::Local<v8::Value>();
  gin_helper::Promise<std::string> promise(args->isolate());
  // The handle is taken before the promise is moved into the callback; after the move the local
  // object no longer holds it. OpenExternal and TrashItem keep the same order.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  platform_util::OpenPath(
      path, base::BindOnce(
                [](gin_helper::Promise<std::string> promise,
                   const std::string& error) { promise.Resolve(error); },
                std::move(promise)));
  return handle;
}

v8::Local<v8::Value> OpenExternal(gin_helper::Arguments* args,
                                  const GURL& url) {
  platform_util::OpenExternalOptions options;
  v8::Local<v8::Value> next = args->PeekNext();
  // Options that are missing or not an object are ignored without an error, and the struct's
  // defaults are used.
  if (!next.IsEmpty() && next->IsObject()) {
    // Reading a property can run a script getter that throws. Each later read is skipped once
    // something was caught, so no more script runs with the first exception outstanding.
    v8::TryCatch try_catch(args->isolate());
    gin_helper::Dictionary dict(args->isolate(), next.As<v8::Object>());
    dict.Get("activate", &options.activate);
    if (!try_catch.HasCaught())
      dict.Get("workingDirectory", &options.working_dir);
    if (!try_catch.HasCaught())
      dict.Get("logUsage", &options.log_usage);
    // Options whose reading threw open nothing, and make no promise.
    if (try_catch.HasCaught()) {
      // Without this the TryCatch would swallow the exception on leaving the scope, and the caller
      // would see a plain return.
      try_catch.ReThrow();
      return v8::Local<v8::Value>();
    }
  }
  gin_helper::Promise<void> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  platform_util::OpenExternal(
      url, options,
      base::BindOnce(
          [](gin_helper::Promise<void> promise, const std::string& error) {
            // An empty string means success here; any other text becomes the rejection message.
            if (error.empty())
              promise.Resolve();
            else
              promise.RejectWithErrorMessage(error);
          },
          std::move(promise)));
  return handle;
}

v8::Local<v8::Value> TrashItem(gin_helper::Arguments* args) {
  base::FilePath path;
  if (!GetPathArgument(args, &path))
    return v8::Local<v8::Value>();
  gin_helper::Promise<void> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  platform_util::TrashItem(
      path, base::BindOnce(
                [](gin_helper::Promise<void> promise, bool ok,
                   const std::string& error) {
                  // Here the flag alone decides, unlike in OpenExternal: error text that comes
                  // with ok set is dropped, and a failure rejects even if its text is empty.
                  if (ok)
                    promise.Resolve();
                  else
                    promise.RejectWithErrorMessage(error);
                },
                std::move(promise)));
  return handle;
}

void Beep() {
  platform_util::Beep();
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("showItemInFolder", &ShowItemInFolder);
  dict.SetMethod("openPath", &OpenPath);
  dict.SetMethod("openExternal", &OpenExternal);
  dict.SetMethod("trashItem", &TrashItem);
  dict.SetMethod("beep", &Beep);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_shell, Initialize)
