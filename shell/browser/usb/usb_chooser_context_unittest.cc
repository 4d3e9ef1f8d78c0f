/*
 * Tests how the USB chooser context lists, describes and grants devices, against a fake that plays
 * device service and device manager in one. The context connects to the fake over mojo on its
 * first list request, and that connection also hands the fake the client end for device events. A
 * test therefore has to list once before it adds or removes a device through the client, and has
 * to run the task environment until idle before it looks at the effect.
 */
#include "shell/browser/usb/usb_chooser_context.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/device_service.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/cpp/usb/usb_device_info.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

constexpr auto kUsb = static_cast<blink::PermissionType>(KestrunePermissionType::USB);

// Configurations as lists of interfaces, each a list of alternate-setting
// class codes.
using Classes = std::vector<std::vector<std::vector<uint8_t>>>;

// Numbers go by position: configuration values count from 1, interface numbers and alternate
// settings from 0. The default classes give configuration 1 with interface 0, whose setting 0 has
// class 0xFF. A missing serial number and an empty one are different inputs, and the tests use
// both.
device::mojom::UsbDeviceInfoPtr Device(const char* guid, std::optional<std::string> serial,
                                       Classes classes = {{{0xFF}}}) {
  auto device = std::make_unique<device::mojom::UsbDeviceInfo>();
  device->guid = guid;
  device->vendor_id = 0x1209;
  device->product_id = 0x0001;
  device->product_name = std::string("Board ") + guid;
  device->serial_number = std::move(serial);
  uint8_t value = 1;
  for (const auto& interfaces : classes) {
    auto configuration = std::make_unique<device::mojom::UsbConfigurationInfo>();
    configuration->configuration_value = value++;
    uint8_t number = 0;
    for (const auto& alternates : interfaces) {
      auto interface = std::make_unique<device::mojom::UsbInterfaceInfo>();
      interface->interface_number = number++;
      uint8_t setting = 0;
      for (uint8_t code : alternates) {
        auto alternate = std::make_unique<device::mojom::UsbAlternateInterfaceInfo>();
        alternate->alternate_setting = setting++;
        alternate->class_code = code;
        interface->alternates.push_back(std::move(alternate));
      }
      configuration->interfaces.push_back(std::move(interface));
    }
    device->configurations.push_back(std::move(configuration));
  }
  return device;
}

// The device service's USB device manager as the context sees it.
class FakeUsbManager : public device::mojom::UsbDeviceManager, public device::mojom::DeviceService {
 public:
  void BindSerialPortManager(mojo::PendingReceiver<device::mojom::SerialPortManager>) override {}
  void BindHidManager(mojo::PendingReceiver<device::mojom::HidManager>) override {}
  // Counts connections, so that a test can tell a reconnect from a reuse. The reset comes first
  // because a mojo receiver must be unbound when Bind is called.
  void BindUsbDeviceManager(mojo::PendingReceiver<device::mojom::UsbDeviceManager> receiver) override {
    ++binds;
    receiver_.reset();
    receiver_.Bind(std::move(receiver));
  }
  // Keeps the client end, through which tests send device events later. The answer carries clones,
  // since the fake goes on owning `devices` and lists them again after a reconnect.
  void EnumerateDevicesAndSetClient(mojo::PendingRemote<device::mojom::UsbDeviceManagerClient> client,
                                    EnumerateDevicesAndSetClientCallback callback) override {
    client_.reset();
    client_.Bind(std::move(client));
    std::vector<device::mojom::UsbDeviceInfoPtr> copies;
    for (const auto& d : devices) copies.push_back(device::CloneUsbDeviceInfo(*d));
    std::move(callback).Run(std::move(copies));
  }
  void GetDevice(const std::string& guid, const std::vector<uint8_t>& blocked_interface_classes,
                 mojo::PendingReceiver<device::mojom::UsbDevice> device) override {
    opened.push_back({guid, blocked_interface_classes});
  }
  // Closes both pipes from the service's side, which the context notices once tasks run. `devices`
  // is left alone, so the next connection lists the same ones.
  void Disconnect() {
    receiver_.reset();
    client_.reset();
  }

  int binds = 0;
  std::vector<device::mojom::UsbDeviceInfoPtr> devices;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> opened;
  mojo::Remote<device::mojom::UsbDeviceManagerClient> client_;

 private:
  mojo::Receiver<device::mojom::UsbDeviceManager> receiver_{this};
};

class UsbChooserContextTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fake has to be in place before the context can ask for a device manager. The running
    // test's name goes into the browser context's name, as in "usb-GrantsByKindOfDevice", so that
    // tests don't ask for the same one.
    content::SetDeviceServiceForTesting(&manager_);
    browser_context_ = KestruneBrowserContext::From(
        std::string("usb-") + testing::UnitTest::GetInstance()->current_test_info()->name(), true);
    context_ = UsbChooserContextFactory::GetForBrowserContext(browser_context_);
  }
  void TearDown() override { content::SetDeviceServiceForTesting(nullptr); }

  // The guids the context lists, once it has answered.
  std::vector<std::string> List() {
    std::vector<std::string> guids;
    bool answered = false;
    // The callback writes through pointers to locals, so the answer has to arrive in the
    // RunUntilIdle below, before they go out of scope.
    context_->GetDevices(base::BindOnce(
        [](std::vector<std::string>* out, bool* answered,
           std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
          for (const auto& d : devices) out->push_back(d->guid);
          *answered = true;
        },
        &guids, &answered));
    EXPECT_FALSE(answered) << "answered synchronously";
    env_.RunUntilIdle();
    EXPECT_TRUE(answered);
    return guids;
  }

  // Declared before `manager_`, so it is built first and destroyed last: mojo endpoints need a
  // task runner on the sequence they are bound to.
  content::BrowserTaskEnvironment env_;
  FakeUsbManager manager_;
  KestruneBrowserContext* browser_context_ = nullptr;
  UsbChooserContext* context_ = nullptr;
  const url::Origin origin_ = url::Origin::Create(GURL("https://a.test"));
  const url::Origin other_ = url::Origin::Create(GURL("https://b.test"));
};

// Mass storage is never exposed: a device needs an interface that is not
// mass storage in any alternate setting, or a configuration without any.
TEST_F(UsbChooserContextTest, ExposesDevicesWithSomethingBesidesMassStorage) {
  struct Case {
    const char* what;
    Classes classes;
    bool exposable;
  };
  // The braces nest as configurations, interfaces, alternate settings. {{{0x08}, {0xFF}}} is one
  // configuration with two interfaces, and the second makes the device exposable; {{{0xFF, 0x08}}}
  // is one interface with two settings, and its 0x08 rules it out.
  const Case cases[] = {
      {"no configuration", {}, false},
      {"a configuration without interfaces", {{}}, true},
      {"a vendor interface", {{{0xFF}}}, true},
      {"mass storage only", {{{0x08}}}, false},
      {"mass storage and a vendor interface", {{{0x08}, {0xFF}}}, true},
      {"an interface that is mass storage in one setting", {{{0xFF, 0x08}}}, false},
      {"a second configuration with a vendor interface", {{{0x08}}, {{0xFF}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.exposable, UsbChooserContext::IsExposableDevice(*Device("g", "S", c.classes)));
  }
  // Listed, added and removed alike.
  manager_.devices.push_back(Device("keep", "S1"));
  manager_.devices.push_back(Device("disk", "S2", {{{0x08}}}));
  // This first list also connects the client that the calls below go through. "disk" is dropped
  // from the manager's answer, while "disk2" has to be dropped on arrival.
  EXPECT_EQ(std::vector<std::string>({"keep"}), List());
  manager_.client_->OnDeviceAdded(Device("disk2", std::nullopt, {{{0x08}}}));
  manager_.client_->OnDeviceAdded(Device("late", std::nullopt));
  env_.RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>({"keep", "late"}), List());
  EXPECT_EQ(nullptr, context_->GetDeviceInfo("disk2"));
}

// The record: keys the application relies on, some only when they say
// something.
TEST_F(UsbChooserContextTest, RecordsCarryWhatTheDeviceSays) {
  auto device = Device("g1", "SER");
  // An empty manufacturer name keeps its key; an empty serial number, further down, gets none.
  device->manufacturer_name = "";
  device->usb_version_major = 2;
  device->class_code = 0xEF;
  device->device_version_minor = 3;
  base::Value::Dict value = UsbChooserContext::DeviceInfoToValue(*device);
  EXPECT_EQ("Board g1", *value.FindString("productName"));
  EXPECT_EQ(0x1209, *value.FindInt("vendorId"));
  EXPECT_EQ("", *value.FindString("manufacturerName"));
  EXPECT_EQ("SER", *value.FindString("serialNumber"));
  EXPECT_EQ("g1", *value.FindString("deviceId"));
  EXPECT_EQ(2, *value.FindInt("usbVersionMajor"));
  EXPECT_EQ(0xEF, *value.FindInt("deviceClass"));
  EXPECT_EQ(3, *value.FindInt("deviceVersionMinor"));
  // Pins the number of keys, so that one added or dropped shows up here although not every key is
  // checked by name.
  EXPECT_EQ(15u, value.size());

  // An empty serial number is recorded like a missing one. An unset product name, unlike an unset
  // manufacturer name, still gets a key, with an empty value.
  auto bare = Device("g2", std::string());
  bare->product_name.reset();
  base::Value::Dict plain = UsbChooserContext::DeviceInfoToValue(*bare);
  EXPECT_EQ("", *plain.FindString("productName"));
  EXPECT_EQ(nullptr, plain.FindString("manufacturerName"));
  EXPECT_EQ(nullptr, plain.FindString("serialNumber"));
}

// Lists asked for before the manager answered wait for it, in order; the
// manager is connected once.
TEST_F(UsbChooserContextTest, ListRequestsWaitForTheFirstList) {
  // Put in as b, a to show that the list comes out ordered by guid, the key of the context's
  // device map.
  manager_.devices.push_back(Device("b", "S1"));
  manager_.devices.push_back(Device("a", std::nullopt));
  std::vector<std::string> order;
  for (const char* name : {"first", "second"}) {
    context_->GetDevices(base::BindOnce(
        [](std::vector<std::string>* order, const char* name,
           std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
          order->push_back(std::string(name) + ":" + std::to_string(devices.size()));
        },
        &order, name));
  }
  // Both requests are still waiting here. The manager's one answer serves them in the order of
  // asking, each with two devices, and the third request, made by List(), reuses the connection.
  EXPECT_TRUE(order.empty());
  env_.RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>({"first:2", "second:2"}), order);
  EXPECT_EQ(std::vector<std::string>({"a", "b"}), List());
  EXPECT_EQ(1, manager_.binds);
}

// Devices with a serial number go to the permission manager's store; the
// others are granted in memory until they go or the manager does.
TEST_F(UsbChooserContextTest, GrantsByKindOfDevice) {
  manager_.devices.push_back(Device("stored", "S1"));
  manager_.devices.push_back(Device("memory", std::nullopt));
  manager_.devices.push_back(Device("blank", std::string()));
  List();
  KestrunePermissionManager* permissions = browser_context_->GetPermissionManager();
  for (const auto& device : manager_.devices) {
    SCOPED_TRACE(device->guid);
    // "blank" has an empty serial number and is granted in memory like "memory", so the permission
    // manager's store must know neither of them.
    const bool stored = device->guid == "stored";
    EXPECT_FALSE(context_->HasDevicePermission(origin_, *device));
    context_->GrantDevicePermission(origin_, *device);
    EXPECT_TRUE(context_->HasDevicePermission(origin_, *device));
    EXPECT_FALSE(context_->HasDevicePermission(other_, *device));
    EXPECT_EQ(stored, permissions->CheckDevicePermission(
                          kUsb, origin_, UsbChooserContext::DeviceInfoToValue(*device)));
  }
  // Unplugged, an in-memory grant goes; the stored one stays.
  manager_.client_->OnDeviceRemoved(Device("memory", std::nullopt));
  env_.RunUntilIdle();
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *Device("memory", std::nullopt)));
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *Device("blank", std::string())));
  // Revoked, by the record the application saw.
  context_->RevokeDevicePermission(origin_,
                                   UsbChooserContext::DeviceInfoToValue(*Device("blank", std::string())));
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *Device("blank", std::string())));
  // The manager gone: no in-memory grant survives, and the next list
  // connects again.
  context_->GrantDevicePermission(origin_, *Device("memory", std::nullopt));
  // "blank" is revoked by now, so "memory" is the in-memory grant that has to go with the
  // connection.
  manager_.Disconnect();
  env_.RunUntilIdle();
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *Device("memory", std::nullopt)));
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *Device("stored", "S1")));
  // The fake still holds the three devices, as the removal of "memory" was sent only as an event.
  // The second bind shows that the context connected anew instead of answering from its old list.
  EXPECT_EQ(std::vector<std::string>({"blank", "memory", "stored"}), List());
  EXPECT_EQ(2, manager_.binds);
  context_->RevokeDevicePermission(origin_,
                                   UsbChooserContext::DeviceInfoToValue(*Device("stored", "S1")));
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *Device("stored", "S1")));
}

}  // namespace
}  // namespace kestrune
