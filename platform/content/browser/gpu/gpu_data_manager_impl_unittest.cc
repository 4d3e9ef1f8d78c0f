/*
 * Exercises the GPU data manager against a made-up sysfs tree instead of the real machine. The
 * fixture writes one PCI device into a temporary directory, and its factory builds managers from a
 * list of switches and that directory, or from a path that does not exist. The tests then read
 * feature statuses, GPU access with its refusal text, the collected vendor id and the domain
 * blocking flag. Managers are constructed directly, not through GetInstance, so a manager changed
 * by one test does not reach another.
 */
#include "content/browser/gpu/gpu_data_manager_impl.h"

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace content {
namespace {

class GpuDataManagerImplTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysfs_.CreateUniqueTempDir());
    // One display controller.
    const base::FilePath device =
        sysfs_.GetPath().Append("bus/pci/devices/0000:00:02.0");
    ASSERT_TRUE(base::CreateDirectory(device));
    // The trailing newline imitates what sysfs attribute files hold, so the collector has to cope
    // with it here too.
    ASSERT_TRUE(base::WriteFile(device.Append("class"), "0x030000\n"));
    ASSERT_TRUE(base::WriteFile(device.Append("vendor"), "0x8086\n"));
    ASSERT_TRUE(base::WriteFile(device.Append("device"), "0x9bc4\n"));
  }

  // Returning the new object directly is what lets this compile: the manager's copy constructor is
  // deleted, so a caller's variable must be initialized in place.
  GpuDataManagerImpl Make(std::vector<std::string> switches,
                          bool with_gpu = true) {
    // CommandLine takes the first element as the program name; without this entry the first switch
    // would be swallowed as the program and not be seen by HasSwitch.
    switches.insert(switches.begin(), "kestrune");
    // SetUp does not create "none", so a manager built on it finds no device.
    return GpuDataManagerImpl(
        base::CommandLine(switches),
        with_gpu ? sysfs_.GetPath() : sysfs_.GetPath().Append("none"));
  }

  base::ScopedTempDir sysfs_;
};

TEST_F(GpuDataManagerImplTest, FeatureStatusFollowsTheSwitches) {
  struct Case {
    std::vector<std::string> switches;
    bool with_gpu;
    bool disable_by_call;
    const char* compositing;
    const char* webgl;
    const char* canvas;
  } cases[] = {
      {{}, true, false, "enabled", "enabled", "enabled"},
      // No device to accelerate with: software, as without acceleration.
      {{}, false, false, "disabled_software", "unavailable_software",
       "disabled_software"},
      {{"--disable-gpu"}, true, false, "disabled_software",
       "unavailable_software", "disabled_software"},
      {{}, true, true, "disabled_software", "unavailable_software",
       "disabled_software"},
      {{"--disable-gpu", "--disable-software-rasterizer"}, true, false,
       "disabled_off", "unavailable_off", "disabled_off"},
      // One feature off on its own.
      {{"--disable-webgl"}, true, false, "enabled", "disabled_off", "enabled"},
      {{"--disable-3d-apis"}, true, false, "enabled", "disabled_off",
       "enabled"},
      {{"--disable-accelerated-2d-canvas"}, true, false, "enabled", "enabled",
       "disabled_off"},
  };
  // For example, "--disable-3d-apis" leaves the device usable, so compositing stays "enabled";
  // webgl counts as switched off, which rules out both "unavailable" and "_software" and gives
  // "disabled_off".
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.switches));
    GpuDataManagerImpl manager = Make(c.switches, c.with_gpu);
    if (c.disable_by_call)
      manager.DisableHardwareAcceleration();
    base::Value::Dict status = manager.GetFeatureStatus();
    EXPECT_EQ(c.compositing, *status.FindString("gpu_compositing"));
    EXPECT_EQ(c.webgl, *status.FindString("webgl"));
    EXPECT_EQ(c.canvas, *status.FindString("2d_canvas"));
    // This name is in the manager's fixed list of absent features, so its status is the same in
    // each row.
    EXPECT_EQ("disabled_off", *status.FindString("vulkan"));
  }
}

TEST_F(GpuDataManagerImplTest, AccessNeedsHardwareOrSoftware) {
  std::string reason;
  EXPECT_TRUE(Make({"--disable-gpu"}).GpuAccessAllowed(&reason));
  EXPECT_TRUE(Make({"--disable-software-rasterizer"}).GpuAccessAllowed(&reason));
  // Both calls above were allowed, and the manager writes a reason only when it refuses.
  EXPECT_TRUE(reason.empty());

  EXPECT_FALSE(Make({"--disable-gpu", "--disable-software-rasterizer"})
                   .GpuAccessAllowed(&reason));
  EXPECT_EQ(
      "GPU access is disabled through commandline switch --disable-gpu and "
      "--disable-software-rasterizer.",
      reason);

  // Without "--disable-gpu" the refusal must take the other wording, which blames the
  // application's call.
  GpuDataManagerImpl by_call = Make({"--disable-software-rasterizer"});
  by_call.DisableHardwareAcceleration();
  EXPECT_FALSE(by_call.HardwareAccelerationEnabled());
  EXPECT_FALSE(by_call.GpuAccessAllowed(&reason));
  EXPECT_NE(std::string::npos, reason.find("disabled by the application"));
}

TEST_F(GpuDataManagerImplTest, CollectsTheMachinesDevices) {
  GpuDataManagerImpl manager = Make({});
  EXPECT_EQ(0x8086u, manager.GetGPUInfo().gpu.vendor_id);
  EXPECT_TRUE(manager.IsDomainBlockingFor3DAPIsEnabled());
  manager.DisableDomainBlockingFor3DAPIsForTesting();
  EXPECT_FALSE(manager.IsDomainBlockingFor3DAPIsEnabled());
}

}  // namespace
}  // namespace content
