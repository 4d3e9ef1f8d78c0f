/*
 * Sends commands to the testbed as single lines over two descriptors whose numbers come from the
 * environment, and turns the GLib and task loops for tests that wait.
 */
#include "services/device/test_support/device_testbed_test.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

namespace device {

bool Testbed(const std::string& command) {
  const int control = std::atoi(std::getenv("KESTRUNE_TESTBED_CONTROL"));
  const int reply = std::atoi(std::getenv("KESTRUNE_TESTBED_REPLY"));
  const std::string line = command + "\n";
  if (write(control, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  std::string answer;
  char c;
  while (read(reply, &c, 1) == 1 && c != '\n') answer.push_back(c);
  // Only the start is compared, so more text may follow "done".
  return answer.rfind("done", 0) == 0;
}

void DeviceTestbedTest::SetUp() {
  if (!std::getenv("KESTRUNE_TESTBED_CONTROL")) GTEST_SKIP() << "needs the device testbed";
}

void DeviceTestbedTest::Turn() {
  // FALSE means it does not block, so RunUntil gets back to its deadline.
  g_main_context_iteration(nullptr, FALSE);
  env_.RunUntilIdle();
  usleep(2000);
}

}  // namespace device
