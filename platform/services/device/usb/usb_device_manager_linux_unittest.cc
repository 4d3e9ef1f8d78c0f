// The USB device manager: descriptors read into configurations, and, in the
// made-up machine of tests/support/usb-devices.umockdev (run by the
// "usb-udev" test through kestrune_device_testbed; skipped elsewhere),
// udev's USB devices listed and followed.
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "services/device/test_support/device_testbed_test.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/usb/usb_device_manager_impl.h"

namespace device {
namespace {

// Configurations as [value, [[interface number, [[alternate, class]...]]...]].
using Alternates = std::vector<std::pair<int, int>>;
using Interfaces = std::vector<std::pair<int, Alternates>>;
using Shape = std::vector<std::pair<int, Interfaces>>;

// Reduces parsed configurations to nested pairs that can be compared with a single ==. Order is
// kept at each level, so the tests also check that the parser follows the order of the
// descriptors; endpoints are left out and have a test of their own.
Shape ShapeOf(const std::vector<mojom::UsbConfigurationInfoPtr>& configurations) {
  Shape shape;
  for (const auto& c : configurations) {
    Interfaces interfaces;
    for (const auto& i : c->interfaces) {
      Alternates alternates;
      for (const auto& a : i->alternates) alternates.push_back({a->alternate_setting, a->class_code});
      interfaces.push_back({i->interface_number, alternates});
    }
    shape.push_back({c->configuration_value, interfaces});
  }
  return shape;
}

// Builds descriptor streams from small pieces and compares the resulting shapes, first for
// well-formed input and then for streams that are misordered or damaged.
TEST(UsbDescriptorsTest, ReadsConfigurationsInterfacesAndAlternates) {
  // Byte 0 is the descriptor's length and byte 1 its type: 2 for a configuration, 4 for an
  // interface, 5 for an endpoint. Byte 5 of a configuration is its value, 1 here and 2 in config2.
  // The total length in bytes 2 and 3 is left at zero, so the expected shapes must come out
  // without it.
  const std::vector<uint8_t> config1 = {9, 2, 0, 0, 2, 1, 0, 0x80, 50};
  const std::vector<uint8_t> config2 = {9, 2, 0, 0, 1, 2, 0, 0x80, 50};
  // In an interface descriptor byte 2 is the number, byte 3 the alternate setting and byte 5 the
  // class. So vendor0alt is alternate 1 of interface 0, while storage1 is interface 1 with class
  // 0x08.
  const std::vector<uint8_t> vendor0 = {9, 4, 0, 0, 1, 0xFF, 0, 0, 0};
  const std::vector<uint8_t> vendor0alt = {9, 4, 0, 1, 0, 0xFF, 1, 2, 0};
  const std::vector<uint8_t> storage1 = {9, 4, 1, 0, 2, 0x08, 6, 0x50, 0};
  const std::vector<uint8_t> endpoint = {7, 5, 0x81, 2, 64, 0, 0};
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Shape shape;
  };
  // The damaged streams still expect configuration 1, with no interfaces: what came before the
  // damage is kept. {9, 4, 0, 0} claims nine bytes where four are left, and {200, 4, ...} claims
  // 200 where nine are left. A zero length would never move the walk forward, so the valid vendor0
  // behind it must not appear.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"alternates gather under their interface",
       join({config1, vendor0, endpoint, vendor0alt, storage1}),
       {{1, {{0, {{0, 0xFF}, {1, 0xFF}}}, {1, {{0, 0x08}}}}}}},
      {"two configurations", join({config1, vendor0, config2, storage1}),
       {{1, {{0, {{0, 0xFF}}}}}, {2, {{1, {{0, 0x08}}}}}}},
      {"an interface before any configuration is nobody's", join({vendor0, config1}), {{1, {}}}},
      {"cut short inside an interface", join({config1, {9, 4, 0, 0}}), {{1, {}}}},
      {"a zero length ends the walk", join({config1, {0, 4}, vendor0}), {{1, {}}}},
      {"a length past the end ends the walk", join({config1, {200, 4, 0, 0, 0, 0xFF, 0, 0, 0}}),
       {{1, {}}}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the cases share one expectation.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.shape, ShapeOf(ParseUsbConfigurations(c.bytes)));
  }
}

TEST(UsbDescriptorsTest, ReadsEndpointsOfEachAlternateSetting) {
  // Bulk 1 out and 0x81 in of 512 bytes, then, in alternate 1, interrupt 2
  // in with a high-bandwidth multiplier in its size field (bits 11-12),
  // which is no part of the packet size; endpoint 0 is never listed.
  const std::vector<uint8_t> bytes = {
      9, 2, 0, 0, 1, 1, 0, 0x80, 50,
      9, 4, 0, 0, 2, 0xFF, 0, 0, 0,
      7, 5, 0x01, 2, 0x00, 0x02, 0,
      7, 5, 0x81, 2, 0x00, 0x02, 0,
      9, 4, 0, 1, 1, 0xFF, 0, 0, 0,
      7, 5, 0x82, 3, 0x08, 0x18, 4,
      7, 5, 0x00, 0, 64, 0, 0,
  };
  std::vector<mojom::UsbConfigurationInfoPtr> configurations = ParseUsbConfigurations(bytes);
  // These two are assertions rather than expectations because the loop below indexes element 0 of
  // both vectors.
  ASSERT_EQ(1u, configurations.size());
  ASSERT_EQ(1u, configurations[0]->interfaces.size());
  // One list per alternate setting, each endpoint as number, direction, type and packet size. The
  // enums become ints so that everything fits one comparable vector.
  std::vector<std::vector<std::vector<int>>> endpoints;
  for (const auto& alternate : configurations[0]->interfaces[0]->alternates) {
    std::vector<std::vector<int>> list;
    for (const auto& e : alternate->endpoints)
      list.push_back({e->endpoint_number, static_cast<int>(e->direction), static_cast<int>(e->type),
                      static_cast<int>(e->packet_size)});
    endpoints.push_back(list);
  }
  const int in = static_cast<int>(mojom::UsbTransferDirection::kInbound);
  const int out = static_cast<int>(mojom::UsbTransferDirection::kOutbound);
  const int bulk = static_cast<int>(mojom::UsbTransferType::kBulk);
  const int interrupt = static_cast<int>(mojom::UsbTransferType::kInterrupt);
  // In an endpoint address the top bit means inbound and the low four bits are the number, so 0x81
  // is endpoint 1 in. The size bytes 0x00, 0x02 make 512. For the interrupt endpoint 0x08, 0x18
  // make 0x1808, whose low 11 bits are 8; the rest is the multiplier.
  EXPECT_EQ((std::vector<std::vector<std::vector<int>>>{
                {{1, out, bulk, 512}, {1, in, bulk, 512}}, {{2, in, interrupt, 8}}}),
            endpoints);
}

// Keeps the notifications in the order they arrive, for the test to inspect after running the
// loop.
class Client : public mojom::UsbDeviceManagerClient {
 public:
  void OnDeviceAdded(mojom::UsbDeviceInfoPtr device) override { added.push_back(std::move(device)); }
  void OnDeviceRemoved(mojom::UsbDeviceInfoPtr device) override {
    removed.push_back(std::move(device));
  }
  std::vector<mojom::UsbDeviceInfoPtr> added, removed;
};

class UsbDeviceManagerLinuxTest : public DeviceTestbedTest {};

TEST_F(UsbDeviceManagerLinuxTest, ListsAndFollowsUsbDevices) {
  std::unique_ptr<UsbDeviceManagerImpl> manager = UsbDeviceManagerImpl::Create();
  mojo::Remote<mojom::UsbDeviceManager> remote;
  manager->Bind(remote.BindNewPipeAndPassReceiver());
  Client client;
  // Declared after the client it points to, so it is destroyed first and cannot call a dead
  // object.
  mojo::Receiver<mojom::UsbDeviceManagerClient> receiver(&client);
  std::map<std::string, mojom::UsbDeviceInfoPtr> by_product;
  bool listed = false;
  // The callback holds raw pointers to by_product and listed. Both are locals of the test and are
  // declared after the remote, so the assertion below has to see the reply before they are read.
  remote->EnumerateDevicesAndSetClient(
      receiver.BindNewPipeAndPassRemote(),
      base::BindOnce(
          [](std::map<std::string, mojom::UsbDeviceInfoPtr>* out, bool* listed,
             std::vector<mojom::UsbDeviceInfoPtr> list) {
            // Devices without a product name share the empty key, so two of them would count as
            // one in the size check.
            for (auto& d : list) (*out)[d->product_name.value_or("")] = std::move(d);
            *listed = true;
          },
          &by_product, &listed));
  ASSERT_TRUE(RunUntil([&] { return listed; }));
  // The interface entries of udev's "usb" subsystem are no devices.
  ASSERT_EQ(2u, by_product.size());

  // The reference stays valid through the later lookup, because by_product keeps ownership and map
  // nodes do not move.
  const mojom::UsbDeviceInfo& board = *by_product["Bench Board"];
  EXPECT_EQ(0x1209, board.vendor_id);
  EXPECT_EQ(0x0001, board.product_id);
  EXPECT_EQ(std::vector<int>({2, 1, 0}),
            std::vector<int>({board.usb_version_major, board.usb_version_minor,
                              board.usb_version_subminor}));
  EXPECT_EQ(std::vector<int>({1, 0, 0}),
            std::vector<int>({board.device_version_major, board.device_version_minor,
                              board.device_version_subminor}));
  EXPECT_EQ("Kestrune Tests", board.manufacturer_name.value_or("-"));
  EXPECT_EQ("BB-0042", board.serial_number.value_or("-"));
  // The same shape as the first well-formed case of the descriptor test, this time read by way of
  // sysfs.
  EXPECT_EQ(Shape({{1, {{0, {{0, 0xFF}, {1, 0xFF}}}, {1, {{0, 0x08}}}}}}),
            ShapeOf(board.configurations));

  const mojom::UsbDeviceInfo& disk = *by_product["Pocket Disk"];
  EXPECT_EQ(0x0781, disk.vendor_id);
  EXPECT_EQ(0x5581, disk.product_id);
  EXPECT_EQ(3, disk.usb_version_major);
  // Attributes missing in sysfs must arrive as absent values, not as empty strings.
  EXPECT_FALSE(disk.manufacturer_name.has_value());
  EXPECT_FALSE(disk.serial_number.has_value());
  EXPECT_NE(board.guid, disk.guid);

  // The removal has to travel from udev through the manager and the message pipe to the client,
  // hence the wait on the next line.
  ASSERT_TRUE(Testbed("remove /sys/devices/pci0000:00/usb1/1-6"));
  ASSERT_TRUE(RunUntil([&] { return !client.removed.empty(); }));
  // The removal carries the guid given in the listing, which is how a client matches the two.
  EXPECT_EQ(disk.guid, client.removed[0]->guid);
  // Devices already present when the client was set come in the list alone and are not announced
  // again as added.
  EXPECT_TRUE(client.added.empty());
}

}  // namespace
}  // namespace device
