/*
 * Tests PowerMonitor with a fake source that logs how it is told to watch and an observer that
 * logs what it is told. Both write short strings, so a test compares whole sequences, order and
 * repeats included. The monitor is static and outlives a test, so each test removes its observers
 * and ends with Initialize(nullptr); otherwise the monitor would keep pointers into a finished
 * test's stack.
 */
#include "base/power_monitor/power_monitor.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

class FakeSource : public PowerMonitorSource {
 public:
  // The log belongs to the test and must outlive this source, which the monitor owns until the
  // next Initialize().
  explicit FakeSource(std::vector<std::string>* log) : log_(log) {}
  // True differs from the mains power a monitor without a source reports, so a passing check shows
  // that the source was asked.
  bool IsOnBatteryPower() override { return true; }
  PowerThermalObserver::DeviceThermalState GetCurrentThermalState() override {
    return PowerThermalObserver::DeviceThermalState::kFair;
  }
  void SetWatching(bool watching) override {
    log_->push_back(watching ? "watch" : "unwatch");
  }

 private:
  std::vector<std::string>* log_;
};

class Recorder : public PowerStateObserver,
                 public PowerSuspendObserver,
                 public PowerThermalObserver {
 public:
  void OnPowerStateChange(bool on_battery) override {
    log.push_back(on_battery ? "battery" : "ac");
  }
  void OnSuspend() override { log.push_back("suspend"); }
  void OnResume() override { log.push_back("resume"); }
  void OnThermalStateChange(DeviceThermalState state) override {
    // Logs the number, so kCritical becomes "thermal 4".
    log.push_back("thermal " + std::to_string(static_cast<int>(state)));
  }
  void OnSpeedLimitChange(int limit) override {
    log.push_back("limit " + std::to_string(limit));
  }
  std::vector<std::string> log;
};

TEST(PowerMonitorTest, TheSourceIsWatchedWhilePowerStateObserversExist) {
  std::vector<std::string> source_log;
  PowerMonitor::Initialize(std::make_unique<FakeSource>(&source_log));
  EXPECT_TRUE(PowerMonitor::IsOnBatteryPower());
  EXPECT_EQ(PowerThermalObserver::DeviceThermalState::kFair,
            PowerMonitor::GetCurrentThermalState());

  Recorder a, b;
  PowerMonitor::AddPowerSuspendObserver(&a);
  EXPECT_TRUE(source_log.empty()) << "suspend observers need no watching";
  PowerMonitor::AddPowerStateObserver(&a);
  PowerMonitor::AddPowerStateObserver(&b);
  // The second observer asked for no second "watch", and with b still registered this removal must
  // not bring "unwatch".
  PowerMonitor::RemovePowerStateObserver(&a);
  EXPECT_EQ(std::vector<std::string>{"watch"}, source_log);
  PowerMonitor::RemovePowerStateObserver(&b);
  EXPECT_EQ((std::vector<std::string>{"watch", "unwatch"}), source_log);
  PowerMonitor::RemovePowerSuspendObserver(&a);
  PowerMonitor::Initialize(nullptr);
}

TEST(PowerMonitorTest, NotificationsReachTheirObserversOnly) {
  std::vector<std::string> source_log;
  PowerMonitor::Initialize(std::make_unique<FakeSource>(&source_log));
  Recorder state, suspend, thermal;
  PowerMonitor::AddPowerStateObserver(&state);
  PowerMonitor::AddPowerSuspendObserver(&suspend);
  PowerMonitor::AddPowerThermalObserver(&thermal);

  PowerMonitor::NotifyPowerStateChange(true);
  PowerMonitor::NotifySuspend();
  PowerMonitor::NotifyResume();
  PowerMonitor::NotifyThermalStateChange(
      PowerThermalObserver::DeviceThermalState::kCritical);
  PowerMonitor::NotifySpeedLimitChange(40);
  PowerMonitor::RemovePowerStateObserver(&state);
  // With its observer gone this must leave no "ac" in state.log.
  PowerMonitor::NotifyPowerStateChange(false);

  EXPECT_EQ(std::vector<std::string>{"battery"}, state.log);
  EXPECT_EQ((std::vector<std::string>{"suspend", "resume"}), suspend.log);
  EXPECT_EQ((std::vector<std::string>{"thermal 4", "limit 40"}), thermal.log);
  PowerMonitor::RemovePowerSuspendObserver(&suspend);
  PowerMonitor::RemovePowerThermalObserver(&thermal);
  PowerMonitor::Initialize(nullptr);
}

}  // namespace
}  // namespace base
