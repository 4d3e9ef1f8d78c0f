#ifndef BASE_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
#define BASE_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "base/logging.h"

namespace base::test {

// Records the log messages (text after the prefix, without the newline)
// written while it lives, and keeps them off standard error. One at a time.
class ScopedLogCapture {
 public:
  struct Message {
    logging::LogSeverity severity;
    std::string text;
  };

  ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture();

  std::vector<Message> Take();

 private:
  logging::LogMessageHandlerFunction previous_;
};

}  // namespace base::test

#endif  // BASE_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
