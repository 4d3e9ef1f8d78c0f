/*
 * Runs the GPU collector against a sysfs tree built in a temporary directory, so that the devices
 * it finds do not depend on the machine's hardware. Each test adds devices, and where needed cards
 * and driver versions, passes the tree's root to the collector and checks which device became
 * primary and which secondary. Names from the PCI id database are not checked, since the collector
 * reads that file from the real system.
 */
#include <string>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gpu/config/gpu_info.h"
#include "gtest/gtest.h"

namespace gpu {
namespace {

// A sysfs tree with PCI devices and DRM cards, as the kernel lays it out
// (devices reached through links).
class FakeSysfs {
 public:
  // EXPECT, since an ASSERT returns from the enclosing function and cannot be used in a
  // constructor.
  FakeSysfs() { EXPECT_TRUE(dir_.CreateUniqueTempDir()); }

  base::FilePath root() const { return dir_.GetPath(); }

  void AddPciDevice(const std::string& address,
                    const std::string& pci_class,
                    const std::string& vendor,
                    const std::string& device,
                    const std::string& driver = std::string(),
                    const std::string& boot_vga = std::string()) {
    // The device directory lives here and the bus listing only links to it, so the collector has
    // to resolve links before it can match a card to a device. Adding the same address twice fails
    // at the link.
    const base::FilePath real =
        root().Append("devices/pci0000:00").Append(address);
    ASSERT_TRUE(base::CreateDirectory(real));
    ASSERT_TRUE(base::WriteFile(real.Append("class"), pci_class + "\n"));
    ASSERT_TRUE(base::WriteFile(real.Append("vendor"), vendor + "\n"));
    ASSERT_TRUE(base::WriteFile(real.Append("device"), device + "\n"));
    // An empty argument leaves the file out, which differs on disk from "0", though the collector
    // reads both as not the boot device.
    if (!boot_vga.empty()) {
      ASSERT_TRUE(base::WriteFile(real.Append("boot_vga"), boot_vga + "\n"));
    }
    if (!driver.empty()) {
      const base::FilePath module = root().Append("bus/pci/drivers").Append(driver);
      ASSERT_TRUE(base::CreateDirectory(module));
      ASSERT_TRUE(base::CreateSymbolicLink(module, real.Append("driver")));
    }
    const base::FilePath devices = root().Append("bus/pci/devices");
    ASSERT_TRUE(base::CreateDirectory(devices));
    ASSERT_TRUE(base::CreateSymbolicLink(real, devices.Append(address)));
  }

  // The card's device link points at the same real directory as the bus entry, which makes the two
  // match once resolved.
  void AddDrmCard(const std::string& card, const std::string& address) {
    const base::FilePath node = root().Append("class/drm").Append(card);
    ASSERT_TRUE(base::CreateDirectory(node));
    ASSERT_TRUE(base::CreateSymbolicLink(
        root().Append("devices/pci0000:00").Append(address),
        node.Append("device")));
  }

  void SetModuleVersion(const std::string& driver, const std::string& version) {
    const base::FilePath module = root().Append("module").Append(driver);
    ASSERT_TRUE(base::CreateDirectory(module));
    ASSERT_TRUE(base::WriteFile(module.Append("version"), version + "\n"));
  }

 private:
  base::ScopedTempDir dir_;
};

TEST(GpuInfoCollectorTest, NoDisplayControllerLeavesAnEmptyPrimaryDevice) {
  FakeSysfs sysfs;
  // Class 0x020000 has base class 0x02, not 0x03, so the device is passed over.
  sysfs.AddPciDevice("0000:00:01.0", "0x020000", "0x1af4", "0x1041",
                     "virtio-pci");
  GPUInfo info;
  info.gpu.vendor_id = 99;  // Overwritten, not kept.
  EXPECT_FALSE(CollectBasicGraphicsInfo(sysfs.root(), &info));
  EXPECT_EQ(0u, info.gpu.vendor_id);
  EXPECT_FALSE(info.gpu.active);
  EXPECT_TRUE(info.secondary_gpus.empty());
}

TEST(GpuInfoCollectorTest, TheBootVgaDeviceIsPrimary) {
  FakeSysfs sysfs;
  sysfs.AddPciDevice("0000:00:02.0", "0x030000", "0x8086", "0x9bc4", "i915",
                     "0");
  // Second in bus order but flagged as the boot device, so the flag and not the position decides.
  sysfs.AddPciDevice("0000:01:00.0", "0x030200", "0x10de", "0x1f95",
                     "nvidia", "1");
  sysfs.AddPciDevice("0000:00:1f.3", "0x040300", "0x8086", "0x02c8",
                     "snd_hda_intel");
  sysfs.SetModuleVersion("nvidia", "535.54");
  GPUInfo info;
  ASSERT_TRUE(CollectBasicGraphicsInfo(sysfs.root(), &info));
  EXPECT_EQ(0x10deu, info.gpu.vendor_id);
  EXPECT_EQ(0x1f95u, info.gpu.device_id);
  EXPECT_TRUE(info.gpu.active);
  EXPECT_EQ("nvidia", info.gpu.driver_vendor);
  EXPECT_EQ("535.54", info.gpu.driver_version);
  ASSERT_EQ(1u, info.secondary_gpus.size());
  EXPECT_EQ(0x8086u, info.secondary_gpus[0].vendor_id);
  EXPECT_EQ("i915", info.secondary_gpus[0].driver_vendor);
  EXPECT_FALSE(info.secondary_gpus[0].active);
  // An Intel and an NVIDIA GPU together.
  EXPECT_TRUE(info.optimus);
}

TEST(GpuInfoCollectorTest, WithoutBootVgaTheDeviceWithADrmCardIsPrimary) {
  FakeSysfs sysfs;
  // First in bus order, but without boot_vga, driver or card; it would win only if no device had a
  // card.
  sysfs.AddPciDevice("0000:00:02.0", "0x038000", "0x1234", "0x1111");
  sysfs.AddPciDevice("0000:00:03.0", "0x030000", "0x1af4", "0x1050",
                     "virtio-pci");
  sysfs.AddDrmCard("card0", "0000:00:03.0");
  // Were this name taken for a card, 02.0 would get a node and become primary.
  sysfs.AddDrmCard("card0-Virtual-1", "0000:00:02.0");  // a connector
  GPUInfo info;
  ASSERT_TRUE(CollectBasicGraphicsInfo(sysfs.root(), &info));
  EXPECT_EQ(0x1af4u, info.gpu.vendor_id);
  EXPECT_EQ(base::FilePath("/dev/dri/card0"), info.gpu.drm_card);
  ASSERT_EQ(1u, info.secondary_gpus.size());
  EXPECT_EQ(0x1234u, info.secondary_gpus[0].vendor_id);
  EXPECT_TRUE(info.secondary_gpus[0].drm_card.empty());
  EXPECT_FALSE(info.optimus);
}

TEST(GpuInfoCollectorTest, UnreadableIdsAreSkipped) {
  FakeSysfs sysfs;
  sysfs.AddPciDevice("0000:00:02.0", "0x030000", "garbage", "0x1111");
  // Nine digits exceed the eight that fit in 32 bits, so the id is refused instead of cut short.
  sysfs.AddPciDevice("0000:00:03.0", "0x030000", "0x123456789", "0x1111");
  sysfs.AddPciDevice("0000:00:04.0", "0x030000", "0x1002", "0x73bf");
  GPUInfo info;
  ASSERT_TRUE(CollectBasicGraphicsInfo(sysfs.root(), &info));
  EXPECT_EQ(0x1002u, info.gpu.vendor_id);
  EXPECT_TRUE(info.secondary_gpus.empty());
}

}  // namespace
}  // namespace gpu
