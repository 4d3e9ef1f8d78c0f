#ifndef SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_EMITTER_V8_TEST_H_
#define SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_EMITTER_V8_TEST_H_

#include "gin/test_support/v8_test.h"

namespace gin_helper::test {

// A gin::V8Test whose isolate has an event-emitter prototype (a plain
// object), as the bundles set one, so that emitters can be wrapped; the
// prototype is forgotten with the isolate.
class EmitterV8Test : public gin::V8Test {
 public:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace gin_helper::test

#endif  // SHELL_COMMON_GIN_HELPER_TEST_SUPPORT_EMITTER_V8_TEST_H_
