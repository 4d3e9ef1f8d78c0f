// webContents printing: _print (to a printer, silently or through the
// print dialog) and _printToPDF, with the printer chosen off the UI thread.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/logging.h"
#include "base/memory/weak_ptr.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"
#include "base/values.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "node_buffer.h"
#include "printing/backend/print_backend.h"
#include "printing/print_to_pdf_params.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/printing/print_view_manager_kestrune.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

namespace {

using PrintCallback =
    base::OnceCallback<void(bool success, const std::string& reason)>;

// Turns script options into print settings and starts either a print job or a PDF. Print reads its
// options while script is on the stack, sends the printer lookup to a thread pool because it may
// block, and resumes in a reply that adds the chosen device name and calls the print manager.
// PrintToPDF needs no printer: it checks the page parameters, converts inches to pixels and
// settles a promise with the finished bytes. Both replies hold a weak pointer to the object and do
// nothing once it is gone. A printer choice counts as failed when its error is not empty, and its
// name is then unused.
struct PrinterChoice {
  std::string error;
  std::string name;
};

// May block on the print service.
PrinterChoice ChoosePrinter(std::string locale, std::string device_name) {
  scoped_refptr<printing::PrintBackend> backend =
      printing::PrintBackend::CreateInstance(locale);
  // A named printer is either valid or an error; there is no quiet fallback to another one, so a
  // job cannot come out on a device the caller did not ask for.
  if (!device_name.empty()) {
    if (backend->IsValidPrinter(device_name)) return {"", device_name};
    return {"Invalid deviceName provided", ""};
  }
  std::string name;
  // Failing to read the default printer is logged but not fatal. Clearing the name sends the code
  // on to the list below, whose first printer is then taken.
  if (backend->GetDefaultPrinterName(name) != printing::ResultCode::kSuccess) {
    LOG(ERROR) << "Failed to get default printer name";
    name.clear();
  }
  if (!name.empty()) return {"", name};
  printing::PrinterList printers;
  if (backend->EnumeratePrinters(printers) != printing::ResultCode::kSuccess)
    return {"Failed to enumerate printers", ""};
  if (printers.empty()) return {"No printers available on the network", ""};
  return {"", printers.front().printer_name};
}

bool ReadInt32(v8::Isolate* isolate, const gin_helper::Dictionary& dict,
               const char* key, int* out) {
  v8::Local<v8::Value> value;
  // Only a true 32-bit integer is accepted, with no coercion: 2 passes, while 2.5 and "2" do not.
  // On failure the output is left alone, so callers can set a default first.
  if (!dict.Get(key, &value) || !value->IsInt32()) return false;
  *out = value.As<v8::Int32>()->Value();
  return true;
}

// The general form has no body on purpose of use: a type needs its own specialisation below before
// PrintToPDF can ask for it.
template <typename T>
std::optional<T> Optional(const base::Value::Dict& dict, const char* key);

template <>
std::optional<bool> Optional<bool>(const base::Value::Dict& dict,
                                   const char* key) {
  // A missing key and a value of another type both give nullopt, so the string "true" counts as
  // not given.
  return dict.FindBool(key);
}

template <>
std::optional<double> Optional<double>(const base::Value::Dict& dict,
                                       const char* key) {
  // FindDouble also accepts integers, so a scale of 1 and a scale of 1.5 are both found.
  return dict.FindDouble(key);
}

}  // namespace

// Bad arguments throw straight away. Everything after that is reported through the optional
// callback, because the printer is chosen after this method has returned.
void WebContents::Print(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Dictionary options = gin_helper::Dictionary::CreateEmpty(isolate);
  if (args->Length() >= 1) {
    v8::Local<v8::Value> first = args->PeekNext();
    // Once an argument is given it must be an object, so null is refused too. Calling with no
    // arguments is fine and prints with the defaults.
    if (first.IsEmpty() || !first->IsObject()) {
      args->ThrowError("webContents.print(): Invalid print settings specified.");
      return;
    }
    options = gin_helper::Dictionary(isolate, first.As<v8::Object>());
    // The options were only peeked at, so they must be skipped before PeekNext can see the
    // callback.
    args->Skip();
  }
  PrintCallback callback;
  // With fewer arguments the callback stays null, which is why the reply tests it before each run.
  if (args->Length() == 2) {
    v8::Local<v8::Value> second = args->PeekNext();
    if (second.IsEmpty() || !second->IsFunction() ||
        !gin::ConvertFromV8(isolate, second, &callback)) {
      args->ThrowError("webContents.print(): Invalid optional callback provided.");
      return;
    }
  }

  base::Value::Dict settings;
  bool silent = false;
  // The pattern from here on is to set a default, then let Get overwrite it. The result is not
  // checked, since an option that is not read simply keeps its default.
  options.Get("silent", &silent);
  bool print_background = false;
  options.Get("printBackground", &print_background);
  settings.Set("shouldPrintBackgrounds", print_background);

  int margin_type = 0;
  v8::Local<v8::Value> margins_value;
  if (options.Get("margins", &margins_value) && margins_value->IsObject()) {
    gin_helper::Dictionary margins(isolate, margins_value.As<v8::Object>());
    std::string type;
    if (margins.Get("marginType", &type)) {
      // An unknown name keeps the default.
      static const std::pair<const char*, int> kTypes[] = {
          {"custom", 3}, {"default", 0}, {"none", 1}, {"printableArea", 2}};
      for (const auto& [name, value] : kTypes) {
        if (type == name) margin_type = value;
      }
    }
    // The four sides are read only for the "custom" type; with any other type, side values in the
    // options are ignored.
    if (margin_type == 3) {
      base::Value::Dict custom;
      const std::pair<const char*, const char*> kSides[] = {
          {"top", "marginTop"}, {"bottom", "marginBottom"},
          {"left", "marginLeft"}, {"right", "marginRight"}};
      for (const auto& [side, key] : kSides) {
        // A side that is missing or not an integer becomes 0. For example, top 10 and left 2.5
        // give marginTop 10 and 0 for the other three.
        int value = 0;
        ReadInt32(isolate, margins, side, &value);
        custom.Set(key, value);
      }
      settings.Set("marginsCustom", std::move(custom));
    }
  }
  settings.Set("marginsType", margin_type);

  bool color = true;
  options.Get("color", &color);
  settings.Set("color", color ? 2 : 1);
  bool landscape = false;
  options.Get("landscape", &landscape);
  settings.Set("landscape", landscape);
  std::string device_name;
  options.Get("deviceName", &device_name);
  int scale_factor = 100;
  options.Get("scaleFactor", &scale_factor);
  settings.Set("scaleFactor", scale_factor);
  int pages_per_sheet = 1;
  options.Get("pagesPerSheet", &pages_per_sheet);
  settings.Set("pagesPerSheet", pages_per_sheet);
  bool collate = true;
  options.Get("collate", &collate);
  settings.Set("collate", collate);
  int copies = 1;
  options.Get("copies", &copies);
  settings.Set("copies", copies);
  std::string header, footer;
  options.Get("header", &header);
  options.Get("footer", &footer);
  // Either text alone turns the header and footer on, and then both keys are written, the other
  // one as an empty string.
  const bool header_footer = !header.empty() || !footer.empty();
  settings.Set("headerFooterEnabled", header_footer);
  if (header_footer) {
    settings.Set("title", header);
    settings.Set("url", footer);
  }
  settings.Set("printerType", 3);
  settings.Set("shouldPrintSelectionOnly", false);
  settings.Set("rasterizePDF", false);

  v8::Local<v8::Value> ranges_value;
  if (options.Get("pageRanges", &ranges_value) && ranges_value->IsArray()) {
    v8::Local<v8::Array> ranges = ranges_value.As<v8::Array>();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    base::Value::List list;
    for (uint32_t i = 0; i < ranges->Length(); ++i) {
      v8::Local<v8::Value> item;
      // A malformed entry is skipped and the rest are kept, so one bad range does not spoil the
      // call.
      if (!ranges->Get(context, i).ToLocal(&item) || !item->IsObject())
        continue;
      gin_helper::Dictionary range(isolate, item.As<v8::Object>());
      int from = 0, to = 0;
      if (!ReadInt32(isolate, range, "from", &from) ||
          !ReadInt32(isolate, range, "to", &to))
        continue;
      // The options count pages from 0, the settings from 1.
      base::Value::Dict entry;
      // Both ends move by one: from 0 to 2 becomes 1 to 3, which is the first three pages.
      entry.Set("from", from + 1);
      entry.Set("to", to + 1);
      list.Append(std::move(entry));
    }
    // When no usable range is left, the key is omitted altogether instead of being set to an empty
    // list.
    if (!list.empty()) settings.Set("pageRange", std::move(list));
  }

  // An unknown mode name leaves 0, the same value as "simplex".
  int duplex = 0;
  std::string duplex_mode;
  if (options.Get("duplexMode", &duplex_mode)) {
    static const std::pair<const char*, int> kModes[] = {
        {"longEdge", 1}, {"shortEdge", 2}, {"simplex", 0}};
    for (const auto& [name, value] : kModes) {
      if (duplex_mode == name) duplex = value;
    }
  }
  settings.Set("duplex", duplex);
  v8::Local<v8::Value> media_size;
  if (options.Get("mediaSize", &media_size)) {
    // The value is passed on in whatever shape it has; only one that cannot be converted is left
    // out.
    base::Value media;
    if (gin::ConvertFromV8(isolate, media_size, &media))
      settings.Set("mediaSize", std::move(media));
  }
  // Each direction has its own default, so giving only horizontal as 300 yields 300 by 72.
  int dpi_horizontal = 72, dpi_vertical = 72;
  v8::Local<v8::Value> dpi_value;
  if (options.Get("dpi", &dpi_value) && dpi_value->IsObject()) {
    gin_helper::Dictionary dpi(isolate, dpi_value.As<v8::Object>());
    dpi.Get("horizontal", &dpi_horizontal);
    dpi.Get("vertical", &dpi_vertical);
  }
  settings.Set("dpiHorizontal", dpi_horizontal);
  settings.Set("dpiVertical", dpi_vertical);

  BrowserProcessImpl* process = BrowserProcessImpl::Get();
  std::string locale = process ? process->GetApplicationLocale() : "";
  // Only plain strings cross to the pool thread, as V8 values must not be touched there. The reply
  // runs back on the calling sequence, where the weak pointer may be checked and the settings
  // used.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
      base::BindOnce(&ChoosePrinter, std::move(locale), std::move(device_name)),
      base::BindOnce(
          [](base::WeakPtr<WebContents> self, base::Value::Dict settings,
             PrintCallback callback, bool silent, PrinterChoice choice) {
            // The object went: the reply does not run at all.
            if (!self) return;
            // The wrapper can outlive its web contents, so this is tested separately from self,
            // and the caller is told the job failed.
            if (!self->web_contents()) {
              if (callback) std::move(callback).Run(false, "failed");
              return;
            }
            if (!choice.error.empty()) {
              if (callback) std::move(callback).Run(false, choice.error);
              return;
            }
            // The device name is set only now, because an empty deviceName option has been
            // replaced by the printer actually found.
            settings.Set("deviceName", choice.name);
            auto* manager =
                PrintViewManagerKestrune::FromWebContents(self->web_contents());
            if (!manager) return;
            // A do-nothing callback stands in for a missing one, so the manager always receives
            // something it can run.
            if (!callback) callback = PrintCallback(base::DoNothing());
            manager->PrintNow(self->web_contents()->GetPrimaryMainFrame(),
                              silent, std::move(settings), std::move(callback));
          },
          weak_factory_.GetWeakPtr(), std::move(settings), std::move(callback),
          silent));
}

// Checks the options, then asks the manager for the PDF. Bad parameters and a missing manager
// reject the promise; nothing is thrown for them.
v8::Local<v8::Promise> WebContents::PrintToPDF(v8::Isolate* isolate,
                                               v8::Local<v8::Value> value) {
  gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  base::Value::Dict settings;
  // Not a dictionary: every option takes its default.
  if (!gin::ConvertFromV8(isolate, value, &settings)) settings.clear();
  const std::optional<int> request_id = settings.FindInt("requestID");
  // A missing string and one of the wrong type both read as empty. The lambda refers to settings
  // by reference and is used only while that dictionary is alive.
  auto text = [&](const char* key) {
    const std::string* s = settings.FindString(key);
    return s ? *s : std::string();
  };
  const std::string page_ranges = text("pageRanges");
  std::string error;
  // Absent options go in as nullopt, leaving the defaults and the range checks to this one call.
  // An empty result means rejection, with the reason in error.
  std::optional<print_to_pdf::PageParams> page =
      print_to_pdf::GetPrintPagesParams(
          Optional<bool>(settings, "landscape"),
          Optional<bool>(settings, "displayHeaderFooter"),
          Optional<bool>(settings, "printBackground"),
          Optional<double>(settings, "scale"),
          Optional<double>(settings, "paperWidth"),
          Optional<double>(settings, "paperHeight"),
          Optional<double>(settings, "marginTop"),
          Optional<double>(settings, "marginBottom"),
          Optional<double>(settings, "marginLeft"),
          Optional<double>(settings, "marginRight"), text("headerTemplate"),
          text("footerTemplate"), Optional<bool>(settings, "preferCSSPageSize"),
          Optional<bool>(settings, "generateTaggedPDF"), &error);
  if (!page) {
    promise.RejectWithErrorMessage("Invalid print parameters: " + error);
    return handle;
  }
  auto* manager = web_contents()
                      ? PrintViewManagerKestrune::FromWebContents(web_contents())
                      : nullptr;
  if (!manager) {
    promise.RejectWithErrorMessage("Failed to find print manager");
    return handle;
  }
  auto params = std::make_unique<printing::mojom::PrintParams>();
  constexpr double kPixelsPerInch = 96;
  // Paper and margins arrive in inches and leave in pixels at 96 to the inch: a width of 8.5
  // becomes 816. Scale has no unit and is copied as it is.
  params->paper_width = page->paper_width * kPixelsPerInch;
  params->paper_height = page->paper_height * kPixelsPerInch;
  params->margin_top = page->margin_top * kPixelsPerInch;
  params->margin_right = page->margin_right * kPixelsPerInch;
  params->margin_bottom = page->margin_bottom * kPixelsPerInch;
  params->margin_left = page->margin_left * kPixelsPerInch;
  params->landscape = page->landscape;
  params->scale = page->scale;
  params->print_backgrounds = page->print_background;
  params->prefer_css_page_size = page->prefer_css_page_size;
  params->display_header_footer = page->display_header_footer;
  params->header_template = page->header_template;
  params->footer_template = page->footer_template;
  params->generate_tagged_pdf = page->generate_tagged_pdf;
  // The caller's requestID serves as the document cookie, or 0 when none was given.
  params->document_cookie = request_id.value_or(0);
  manager->PrintToPdf(
      web_contents()->GetPrimaryMainFrame(), page_ranges, std::move(params),
      base::BindOnce(
          [](base::WeakPtr<WebContents> self,
             gin_helper::Promise<v8::Local<v8::Value>> promise, int result,
             std::string pdf) {
            if (!self) return;
            // Zero is the success value; any other result is turned into text for the rejection.
            if (result != 0) {
              promise.RejectWithErrorMessage(
                  "Failed to generate PDF: " +
                  print_to_pdf::PdfPrintResultToString(result));
              return;
            }
            v8::Isolate* isolate = promise.isolate();
            // This runs from native code, so both a handle scope and the promise's own context
            // must be entered before the buffer can be made.
            v8::HandleScope scope(isolate);
            v8::Context::Scope context_scope(promise.GetContext());
            v8::Local<v8::Object> buffer;
            // The bytes are copied into a buffer of Node's own, since the string is destroyed when
            // this callback ends.
            if (!node::Buffer::Copy(isolate, pdf.data(), pdf.size())
                     .ToLocal(&buffer)) {
              promise.RejectWithErrorMessage(
                  "Failed to generate PDF: Printing failed");
              return;
            }
            promise.Resolve(buffer.As<v8::Value>());
          },
          weak_factory_.GetWeakPtr(), std::move(promise)));
  return handle;
}

// static
void WebContents::FillPrintingOperations(
    v8::Isolate* isolate,
    v8::Local<v8::ObjectTemplate> prototype) {
  // The two bindings differ in how they take input: _print reads the raw argument list itself,
  // while _printToPDF receives one value and returns a promise.
  gin_helper::ObjectTemplateBuilder(isolate, prototype,
                                    gin_helper::ReadEveryArgument)
      .SetMethod("_print", &WebContents::Print)
      .SetMethod("_printToPDF", &WebContents::PrintToPDF);
}

}  // namespace kestrune::api
