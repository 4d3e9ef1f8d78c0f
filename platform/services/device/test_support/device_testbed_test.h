#ifndef SERVICES_DEVICE_TEST_SUPPORT_DEVICE_TESTBED_TEST_H_
#define SERVICES_DEVICE_TEST_SUPPORT_DEVICE_TESTBED_TEST_H_

// Unit tests of the device managers against the made-up machine that
// kestrune_device_testbed runs them in (skipped elsewhere).

#include <chrono>
#include <string>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"

namespace device {

// Sends one command to the testbed and waits for its answer.
bool Testbed(const std::string& command);

class DeviceTestbedTest : public testing::Test {
 protected:
  void SetUp() override;

  // Runs the loops until `done` holds or five seconds pass.
  template <typename Predicate>
  bool RunUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Turn();
    }
    return true;
  }

 private:
  // One turn of the GLib and task loops, then a short rest.
  void Turn();

  base::test::TaskEnvironment env_;
};

}  // namespace device

#endif  // SERVICES_DEVICE_TEST_SUPPORT_DEVICE_TESTBED_TEST_H_
