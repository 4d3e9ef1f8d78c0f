#ifndef CONTENT_TEST_SUPPORT_STAGE_RECORDER_H_
#define CONTENT_TEST_SUPPORT_STAGE_RECORDER_H_

#include <string>
#include <vector>

#include "base/synchronization/lock.h"

namespace content {

// While alive, logs the calls made to the stand-in stage services (see
// browser_stage_services.h), in call order, from any thread. One at a time.
class StageRecorder {
 public:
  StageRecorder();
  StageRecorder(const StageRecorder&) = delete;
  StageRecorder& operator=(const StageRecorder&) = delete;
  ~StageRecorder();

  std::vector<std::string> calls() const;
  // The calls so far; the log is empty afterwards.
  std::vector<std::string> TakeCalls();

 private:
  mutable base::Lock lock_;
  std::vector<std::string> calls_;  // Guarded by lock_.
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_STAGE_RECORDER_H_
