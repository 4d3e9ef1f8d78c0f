// process._linkedBinding("kestrune_browser_printing"): the printers the
// system's print service knows, listed off the UI thread.

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"
#include "gin/converter.h"
#include "printing/backend/print_backend.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace gin {

template <>
struct Converter<printing::PrinterBasicInfo> {
  // Builds a fresh plain object for one printer; the list that GetPrinterListAsync resolves with
  // is made of these.
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const printing::PrinterBasicInfo& val) {
    gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
    dict.Set("name", val.printer_name);
    dict.Set("displayName", val.display_name);
    dict.Set("description", val.printer_description);
    dict.Set("status", val.printer_status);
    dict.Set("isDefault", val.is_default);
    // The backend's options go in an object of their own, so an option called "name" or "status"
    // can't overwrite the fixed keys.
    gin_helper::Dictionary options =
        gin_helper::Dictionary::CreateEmpty(isolate);
    for (const auto& [name, value] : val.options)
      options.Set(name, value);
    dict.Set("options", options);
    return dict.GetHandle();
  }
};

}  // namespace gin

namespace {

// Carries both outcomes from the worker task to the reply, as a task has just one return value.
struct Enumeration {
  printing::PrinterList printers;
  // Empty when the print service answered.
  std::string error;
};

// Runs on a thread pool thread and may block on the print service, so it must not touch V8 or the
// promise. The locale comes by value, as the task outlives the call that posted it.
Enumeration EnumeratePrinters(std::string locale) {
  Enumeration result;
  scoped_refptr<printing::PrintBackend> backend =
      printing::PrintBackend::CreateInstance(locale);
  if (backend->EnumeratePrinters(result.printers) !=
      printing::ResultCode::kSuccess) {
    LOG(INFO) << "Failed to enumerate printers";
    // The fixed prefix keeps the error non-empty even when the backend gives no text, which the
    // reply relies on to tell failure from an empty list.
    result.error = "Failed to enumerate printers: " + backend->last_error();
  }
  return result;
}

v8::Local<v8::Promise> GetPrinterListAsync(v8::Isolate* isolate) {
  gin_helper::Promise<printing::PrinterList> promise(isolate);
  // The handle has to be taken now, because the promise is moved into the reply below.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  kestrune::BrowserProcessImpl* process = kestrune::BrowserProcessImpl::Get();
  // Read on the calling thread, before the work is posted, so the worker never reaches into the
  // browser process object.
  std::string locale = process ? process->GetApplicationLocale() : "";
  // The first callback runs on the pool, and the second comes back to the sequence that posted it,
  // where the promise may be settled. The Enumeration returned by the first is passed as the last
  // argument of the second.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
      base::BindOnce(&EnumeratePrinters, std::move(locale)),
      base::BindOnce(
          [](gin_helper::Promise<printing::PrinterList> promise,
             Enumeration result) {
            // An unreachable print service is not "no printers".
            if (!result.error.empty())
              promise.RejectWithErrorMessage(result.error);
            else
              promise.Resolve(result.printers);
          },
          std::move(promise)));
  return handle;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("getPrinterListAsync", &GetPrinterListAsync);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_printing, Initialize)
