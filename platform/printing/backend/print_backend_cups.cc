#include "printing/backend/print_backend.h"

#include <cups/cups.h>

#include <stdlib.h>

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
    if (dest.instance) {
      info.printer_name += '/';
      info.printer_name += dest.instance;
    }
    for (int j = 0; j < dest.num_options; ++j)
      info.options[dest.options[j].name] = dest.options[j].value;
    const char* printer_info =
        cupsGetOption("printer-info", dest.num_options, dest.options);
    info.display_name =
        printer_info && *printer_info ? printer_info : info.printer_name;
    const char* make_and_model =
        cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
    info.printer_description = make_and_model ? make_and_model : "";
    const char* state =
        cupsGetOption("printer-state", dest.num_options, dest.options);
    info.printer_status = state ? atoi(state) : 0;
    info.is_default = dest.is_default;
    printer_list.push_back(std::move(info));
  }
  cupsFreeDests(count, dests);
  return ResultCode::kSuccess;
}

}  // namespace printing
