#ifndef PRINTING_BACKEND_PRINT_BACKEND_H_
#define PRINTING_BACKEND_PRINT_BACKEND_H_

#include <map>
#include <string>
#include <vector>

#include "base/memory/ref_counted.h"

namespace printing {

struct PrinterBasicInfo {
  PrinterBasicInfo();
  PrinterBasicInfo(const PrinterBasicInfo&);
  PrinterBasicInfo& operator=(const PrinterBasicInfo&);
  ~PrinterBasicInfo();

  std::string printer_name;
  std::string display_name;
  std::string printer_description;
  // The print system's state of the printer (CUPS: 3 idle, 4 printing,
  // 5 stopped).
  int printer_status = 0;
  bool is_default = false;
  std::map<std::string, std::string> options;
};

using PrinterList = std::vector<PrinterBasicInfo>;

enum class ResultCode { kSuccess, kFailed };

// The system's print service (CUPS), asked from a thread that may block.
class PrintBackend : public base::RefCountedThreadSafe<PrintBackend> {
 public:
  static scoped_refptr<PrintBackend> CreateInstance(const std::string& locale);

  // Appends the service's printers (and their instances) to `printer_list`
  // in the service's order. kFailed when the service could not be asked;
  // `last_error` then says why.
  ResultCode EnumeratePrinters(PrinterList& printer_list);
  // The service's default printer; kFailed when it names none.
  ResultCode GetDefaultPrinterName(std::string& name);
  // Whether the service knows a printer (or instance "name/instance").
  bool IsValidPrinter(const std::string& name);
  const std::string& last_error() const { return last_error_; }

  // Sends a PDF document to `printer` as one job with the IPP job
  // attributes of `options` ("copies", "sides", "print-color-mode", ...).
  // Blocks until the service has taken it; `job_id` is its job.
  ResultCode PrintPdf(const std::string& printer, const std::string& title,
                      const std::string& pdf,
                      const std::map<std::string, std::string>& options,
                      int* job_id);

 private:
  friend class base::RefCountedThreadSafe<PrintBackend>;

  explicit PrintBackend(const std::string& locale);
  ~PrintBackend();

  const std::string locale_;
  std::string last_error_;
};

}  // namespace printing

#endif  // PRINTING_BACKEND_PRINT_BACKEND_H_
