#ifndef SHELL_BROWSER_API_PROCESS_METRIC_H_
#define SHELL_BROWSER_API_PROCESS_METRIC_H_

#include <memory>
#include <string>

#include "base/process/process.h"
#include "base/process/process_metrics.h"

namespace kestrune {

// One live process of the application as app.getAppMetrics() reports it.
struct ProcessMetric {
  // `type` is a content::ProcessType.
  ProcessMetric(int type,
                base::ProcessId pid,
                std::unique_ptr<base::ProcessMetrics> metrics,
                const std::string& service_name = std::string(),
                const std::string& name = std::string());
  ProcessMetric(const ProcessMetric&) = delete;
  ProcessMetric& operator=(const ProcessMetric&) = delete;
  ~ProcessMetric();

  int type;
  base::Process process;
  std::unique_ptr<base::ProcessMetrics> metrics;
  std::string service_name;
  std::string name;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_API_PROCESS_METRIC_H_
