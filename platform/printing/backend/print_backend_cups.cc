/*
 * Lists print destinations, finds the default one, checks names and submits PDF jobs over the
 * default CUPS connection. The lookups fetch a new destination array from CUPS on each call and
 * free it before returning, so no printer state is cached between calls. EnumeratePrinters and
 * PrintPdf leave the reason for a failure in last_error_. PrintPdf runs a fixed sequence on one
 * connection: create the job, start its document, write the data, finish.
 */
#include "printing/backend/print_backend.h"

#include <cups/cups.h>

#include <stdlib.h>

#include <algorithm>

#include "base/memory/scoped_refptr.h"

namespace printing {

PrinterBasicInfo::PrinterBasicInfo() = default;
PrinterBasicInfo::PrinterBasicInfo(const PrinterBasicInfo&) = default;
PrinterBasicInfo& PrinterBasicInfo::operator=(const PrinterBasicInfo&) =
    default;
PrinterBasicInfo::~PrinterBasicInfo() = default;

// static
scoped_refptr<PrintBackend> PrintBackend::CreateInstance(
    const std::string& locale) {
  return base::WrapRefCounted(new PrintBackend(locale));
}

PrintBackend::PrintBackend(const std::string& locale) : locale_(locale) {}
PrintBackend::~PrintBackend() = default;

// Appends to printer_list without clearing it. On failure the list is left as it was.
ResultCode PrintBackend::EnumeratePrinters(PrinterList& printer_list) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // No printer and an error means the service did not answer; a service
  // without printers answers with none and no error.
  if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    last_error_ = cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                      ? "the print service is not running"
                      : cupsLastErrorString();
    cupsFreeDests(count, dests);
    return ResultCode::kFailed;
  }
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& dest = dests[i];
    PrinterBasicInfo info;
    info.printer_name = dest.name;
    // A named instance becomes part of the printer's name: queue "office" with instance "draft" is
    // listed as "office/draft". IsValidPrinter and PrintPdf split the name at the slash again.
    if (dest.instance) {
      info.printer_name += '/';
      info.printer_name += dest.instance;
    }
    for (int j = 0; j < dest.num_options; ++j)
      info.options[dest.options[j].name] = dest.options[j].value;
    const char* printer_info =
        cupsGetOption("printer-info", dest.num_options, dest.options);
    // An empty printer-info counts as missing, so the display name falls back to the printer name.
    info.display_name =
        printer_info && *printer_info ? printer_info : info.printer_name;
    const char* make_and_model =
        cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
    info.printer_description = make_and_model ? make_and_model : "";
    const char* state =
        cupsGetOption("printer-state", dest.num_options, dest.options);
    // The state arrives as text, so "3" becomes 3; a missing option or text without digits gives
    // 0.
    info.printer_status = state ? atoi(state) : 0;
    info.is_default = dest.is_default;
    printer_list.push_back(std::move(info));
  }
  // The strings taken from dests were copied into info, so nothing in the list points into the
  // freed array.
  cupsFreeDests(count, dests);
  return ResultCode::kSuccess;
}

ResultCode PrintBackend::GetDefaultPrinterName(std::string& name) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // A null name asks CUPS for the default destination. Without one, the method fails and leaves
  // name unchanged.
  const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests);
  ResultCode result = ResultCode::kFailed;
  if (dest) {
    name = dest->name;
    if (dest->instance) name += std::string("/") + dest->instance;
    result = ResultCode::kSuccess;
  }
  cupsFreeDests(count, dests);
  return result;
}

bool PrintBackend::IsValidPrinter(const std::string& name) {
  if (name.empty()) return false;
  // Splits at the first slash: "office/draft" gives "office" and "draft", while "office" gives an
  // empty instance. An empty instance is passed on as null, which selects the destination without
  // an instance.
  const size_t slash = name.find('/');
  const std::string printer = name.substr(0, slash);
  const std::string instance =
      slash == std::string::npos ? std::string() : name.substr(slash + 1);
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  const bool found =
      cupsGetDest(printer.c_str(), instance.empty() ? nullptr : instance.c_str(),
                  count, dests) != nullptr;
  cupsFreeDests(count, dests);
  return found;
}

ResultCode PrintBackend::PrintPdf(
    const std::string& printer, const std::string& title,
    const std::string& pdf, const std::map<std::string, std::string>& options,
    int* job_id) {
  *job_id = 0;
  // Jobs are created on a queue, so the instance part of the name is dropped.
  const std::string queue = printer.substr(0, printer.find('/'));
  int num_options = 0;
  cups_option_t* cups_options = nullptr;
  // cupsAddOption may move the array and returns the new count, so both are carried from one round
  // to the next.
  for (const auto& [name, value] : options)
    num_options = cupsAddOption(name.c_str(), value.c_str(), num_options,
                                &cups_options);
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(),
                                num_options, cups_options);
  // The create request is over by now, so the options are released once for both outcomes.
  cupsFreeOptions(num_options, cups_options);
  if (job <= 0) {
    last_error_ = cupsLastErrorString();
    return ResultCode::kFailed;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(),
                        CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    // The text is saved before the cancel, whose own request would replace the last CUPS error.
    // Cancelling keeps a job without a document from staying in the queue.
    last_error_ = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    return ResultCode::kFailed;
  }
  // In pieces: the connection takes at most what fits its buffer at once.
  constexpr size_t kPiece = 64 * 1024;
  // 150000 bytes go out as 65536, 65536 and 18928; an empty pdf writes nothing.
  for (size_t at = 0; at < pdf.size(); at += kPiece) {
    const size_t n = std::min(kPiece, pdf.size() - at);
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, n) !=
        HTTP_STATUS_CONTINUE) {
      last_error_ = cupsLastErrorString();
      cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
      return ResultCode::kFailed;
    }
  }
  // The server's verdict on the document comes with this call, so job_id is set only after it
  // succeeds.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) >
      IPP_STATUS_OK_EVENTS_COMPLETE) {
    last_error_ = cupsLastErrorString();
    return ResultCode::kFailed;
  }
  *job_id = job;
  return ResultCode::kSuccess;
}

}  // namespace printing
