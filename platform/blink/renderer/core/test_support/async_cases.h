#ifndef BLINK_RENDERER_CORE_TEST_SUPPORT_ASYNC_CASES_H_
#define BLINK_RENDERER_CORE_TEST_SUPPORT_ASYNC_CASES_H_

#include <string>

#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {

// A page test whose cases are bodies of async functions: each case's
// result is what its promise settles to, as text, or "error:" with the
// error's name and message.
class AsyncCasesTest : public PageTest {
 protected:
  struct Case {
    const char* script;
    const char* result;
  };

  template <size_t N>
  void RunAsyncCases(const Case (&cases)[N], int timeout_ms = 5000) {
    for (const auto& c : cases) {
      Run(std::string("window.done = undefined; (async () => {") + c.script +
          "})().then((v) => { done = String(v); }, (e) => { done = 'error:' + "
          "e.name + ':' + e.message; })");
      ASSERT_TRUE(RunUntil([&] { return Run("done !== undefined") == "true"; }, timeout_ms))
          << c.script;
      EXPECT_EQ(c.result, Run("done")) << c.script;
    }
  }
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TEST_SUPPORT_ASYNC_CASES_H_
