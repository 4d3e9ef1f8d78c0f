#ifndef SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
#define SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_

#include "base/test_support/scoped_log_capture.h"

namespace kestrune::vyrk::test {

using ScopedLogCapture = base::test::ScopedLogCapture;

}  // namespace kestrune::vyrk::test

#endif  // SHELL_COMMON_VYRK_TEST_SUPPORT_SCOPED_LOG_CAPTURE_H_
