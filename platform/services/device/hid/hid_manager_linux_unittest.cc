// The udev side of the HID manager, in the made-up machine of
// tests/support/hid-devices.umockdev (run by the "hid-udev" test through
// kestrune_device_testbed; skipped elsewhere).
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "services/device/test_support/device_testbed_test.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/device/hid/hid_manager_impl.h"
#include "services/device/public/cpp/hid/hid_device_info.h"

namespace device {
namespace {

// Keeps every reported device in order of arrival. The infos are moved in, so they stay readable
// after the call that brought them has returned.
class Client : public mojom::HidManagerClient {
 public:
  void DeviceAdded(mojom::HidDeviceInfoPtr device) override { added.push_back(std::move(device)); }
  void DeviceRemoved(mojom::HidDeviceInfoPtr device) override {
    removed.push_back(std::move(device));
  }
  void DeviceChanged(mojom::HidDeviceInfoPtr device) override {}
  std::vector<mojom::HidDeviceInfoPtr> added, removed;
};

class HidManagerLinuxTest : public DeviceTestbedTest {};

// Runs one manager through three stages that build on each other: the initial list, a device added
// later and a listed device removed. The guids gathered in the first stage identify the device in
// the last.
TEST_F(HidManagerLinuxTest, ListsAndFollowsHidraw) {
  std::unique_ptr<HidManagerImpl> manager = HidManagerImpl::Create();
  mojo::Remote<mojom::HidManager> remote;
  manager->Bind(remote.BindNewPipeAndPassReceiver());
  Client client;
  // Declared after the client it points to, so it is destroyed first and cannot call into a dead
  // client.
  mojo::Receiver<mojom::HidManagerClient> receiver(&client);
  std::map<std::string, mojom::HidDeviceInfoPtr> by_node;
  bool listed = false;
  // The reply arrives asynchronously and writes through raw pointers to two locals, so by_node may
  // be read after the wait below has seen listed turn true.
  remote->GetDevicesAndSetClient(receiver.BindNewPipeAndPassRemote(),
                                 base::BindOnce(
                                     [](std::map<std::string, mojom::HidDeviceInfoPtr>* out,
                                        bool* listed, std::vector<mojom::HidDeviceInfoPtr> list) {
                                       // std::move is just a cast here: the key is read from d
                                       // before the map's assignment empties it.
                                       for (auto& d : list) (*out)[d->device_node] = std::move(d);
                                       *listed = true;
                                     },
                                     &by_node, &listed));
  ASSERT_TRUE(RunUntil([&] { return listed; }));

  struct Expect {
    const char* node;
    uint16_t vendor, product;
    const char* name;
    const char* serial;
    const char* physical;
    uint16_t usage_page, usage;
    std::vector<uint8_t> report_ids;
    bool excluded;
  };
  // The first two nodes are interfaces of one USB device, hence the same ids, serial and physical
  // path. They differ in their top-level usage, and the blocklist takes just the second, a
  // keyboard (page 0x01, usage 0x06). The third has no USB path as its physical id and an empty
  // serial.
  const Expect expected[] = {
      {"/dev/hidraw0", 0x1209, 0xA1E5, "Test Pad", "PAD0001", "/sys/devices/pci0000:00/usb1/1-3",
       0xFFA0, 0x01, {1}, false},
      {"/dev/hidraw1", 0x1209, 0xA1E5, "Test Pad", "PAD0001", "/sys/devices/pci0000:00/usb1/1-3",
       0x01, 0x06, {}, true},
      {"/dev/hidraw2", 0x046D, 0xB342, "BT Remote", "", "aa:bb:cc:dd:ee:ff", 0xF1D0, 0x01, {},
       false},
  };
  // With the sizes equal and each expected node found below, no unexpected device can be in the
  // list.
  ASSERT_EQ(std::size(expected), by_node.size());
  std::vector<std::string> guids;
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.node);
    ASSERT_TRUE(by_node.count(e.node));
    const mojom::HidDeviceInfo& d = *by_node[e.node];
    EXPECT_EQ(e.vendor, d.vendor_id);
    EXPECT_EQ(e.product, d.product_id);
    EXPECT_EQ(e.name, d.product_name);
    EXPECT_EQ(e.serial, d.serial_number);
    EXPECT_EQ(e.physical, d.physical_device_id);
    ASSERT_EQ(1u, d.collections.size());
    EXPECT_EQ(e.usage_page, d.collections[0]->usage->usage_page);
    EXPECT_EQ(e.usage, d.collections[0]->usage->usage);
    EXPECT_EQ(e.report_ids, d.collections[0]->report_ids);
    EXPECT_EQ(e.excluded, d.is_excluded_by_blocklist);
    EXPECT_FALSE(d.guid.empty());
    guids.push_back(d.guid);
  }
  // Vendor, product, serial and physical id are the same for these two, so the guid has to tell
  // the interfaces apart.
  EXPECT_NE(guids[0], guids[1]);

  // A device plugged in reaches the client; one unplugged leaves it.
  const std::string extra = testing::TempDir() + "hid-extra.umockdev";
  {
    // The inner scope closes the stream, so the whole description is on disk before the testbed is
    // told to load it.
    std::ofstream out(extra);
    // The report descriptor reads as page 0xFF00 (06 00 FF), usage 1 (09 01), a collection opened
    // (A1 01) and closed (C0), which gives the single collection checked below.
    out << "P: /devices/virtual/misc/uhid/0003:16C0:05DF.0004\n"
           "E: SUBSYSTEM=hid\nE: HID_ID=0003:000016C0:000005DF\nE: HID_NAME=Late\n"
           "H: report_descriptor=0600FF0901A101C0\n\n"
           "P: /devices/virtual/misc/uhid/0003:16C0:05DF.0004/hidraw/hidraw3\n"
           "N: hidraw3\nE: DEVNAME=/dev/hidraw3\nE: SUBSYSTEM=hidraw\nE: MAJOR=240\n"
           "E: MINOR=3\nA: dev=240:3\n";
  }
  ASSERT_TRUE(Testbed("add " + extra));
  ASSERT_TRUE(RunUntil([&] { return !client.added.empty(); }));
  EXPECT_EQ("/dev/hidraw3", client.added[0]->device_node);
  EXPECT_EQ(0x16C0, client.added[0]->vendor_id);
  ASSERT_EQ(1u, client.added[0]->collections.size());
  EXPECT_EQ(0xFF00, client.added[0]->collections[0]->usage->usage_page);

  // Removal names the sysfs path of the hidraw node itself, here that of /dev/hidraw0, whose guid
  // is guids[0].
  ASSERT_TRUE(Testbed(
      "remove /sys/devices/pci0000:00/usb1/1-3/1-3:1.0/0003:1209:A1E5.0001/hidraw/hidraw0"));
  ASSERT_TRUE(RunUntil([&] { return !client.removed.empty(); }));
  EXPECT_EQ(guids[0], client.removed[0]->guid);
}

}  // namespace
}  // namespace device
