#ifndef SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
#define SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "base/logging.h"

namespace kestrune::vyrk::test {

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

}  // namespace kestrune::vyrk::test

#endif  // SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
