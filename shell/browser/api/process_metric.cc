#include "shell/browser/api/process_metric.h"

#include <utility>

namespace kestrune {

ProcessMetric::ProcessMetric(int type,
                             base::ProcessId pid,
                             std::unique_ptr<base::ProcessMetrics> metrics,
                             const std::string& service_name,
                             const std::string& name)
    : type(type),
      process(pid),
      metrics(std::move(metrics)),
      service_name(service_name),
      name(name) {}

ProcessMetric::~ProcessMetric() {
  // Only a view of the process: it is neither signalled nor reaped here.
  process.Close();
}

}  // namespace kestrune
