/*
 * Checks that SetV8FlagIfKnown() reports which flags V8 took and prints nothing for the ones it
 * refuses.
 */
#include "shell/common/v8_flags.h"

#include <string>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

class V8FlagsTest : public gin::V8Test {};

TEST_F(V8FlagsTest, SetsKnownFlagsAndSkipsOthersSilently) {
  testing::internal::CaptureStderr();
  // Already on in this binary, so setting it changes nothing else.
  EXPECT_TRUE(SetV8FlagIfKnown("--expose-gc"));
  EXPECT_TRUE(SetV8FlagIfKnown("--stack-size=984"));
  EXPECT_FALSE(SetV8FlagIfKnown("--kestrune-no-such-flag"));
  EXPECT_FALSE(SetV8FlagIfKnown("--no-kestrune-no-such-flag"));
  EXPECT_FALSE(SetV8FlagIfKnown("expose-gc"));
  EXPECT_FALSE(SetV8FlagIfKnown(""));
  // The space makes the function refuse the whole string before V8 sees it, although the first
  // flag is known.
  EXPECT_FALSE(SetV8FlagIfKnown("--expose-gc --kestrune-no-such-flag"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(RunScriptToString("typeof gc"), "function");
}

}  // namespace
}  // namespace kestrune
