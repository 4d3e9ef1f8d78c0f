/*
 * Runs the delegate with a real browser context and chooser context on top of a fake device
 * service, so no USB hardware is touched. FakeUsbManager plays both the service and its device
 * manager: the chooser context binds to it on connecting, is told that there are no devices, and
 * has its open requests recorded. The tests then check who gets devices without a grant and which
 * interface classes are passed on as blocked. Calls to the manager cross a mojo pipe, so the loop
 * must run before the record is read.
 */
#include "shell/browser/usb/kestrune_usb_delegate.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/device_service.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

// The device service's USB device manager: what is asked of it.
class FakeUsbManager : public device::mojom::UsbDeviceManager, public device::mojom::DeviceService {
 public:
  void BindSerialPortManager(mojo::PendingReceiver<device::mojom::SerialPortManager>) override {}
  void BindHidManager(mojo::PendingReceiver<device::mojom::HidManager>) override {}
  void BindUsbDeviceManager(mojo::PendingReceiver<device::mojom::UsbDeviceManager> receiver) override {
    // A mojo receiver must be unbound before Bind(), so the reset lets a later connection take the
    // place of an earlier one.
    receiver_.reset();
    receiver_.Bind(std::move(receiver));
  }
  void EnumerateDevicesAndSetClient(mojo::PendingRemote<device::mojom::UsbDeviceManagerClient>,
                                    EnumerateDevicesAndSetClientCallback callback) override {
    // The empty list still completes the chooser context's enumeration. The client end is dropped,
    // so no device is ever announced as added or removed.
    std::move(callback).Run({});
  }
  void GetDevice(const std::string& guid, const std::vector<uint8_t>& blocked,
                 mojo::PendingReceiver<device::mojom::UsbDevice>) override {
    // Notes the request and drops the receiver; no device is opened.
    opened.push_back({guid, blocked});
  }

  std::vector<std::pair<std::string, std::vector<uint8_t>>> opened;

 private:
  mojo::Receiver<device::mojom::UsbDeviceManager> receiver_{this};
};

// Builds a device with one configuration and one interface, giving each class its own alternate
// setting. {0xFF, 0x0B} becomes setting 0 with class 0xFF and setting 1 with class 0x0B. No serial
// number is set, so a grant for it would be tied to its guid.
device::mojom::UsbDeviceInfoPtr DeviceWithClasses(std::vector<uint8_t> classes) {
  auto device = std::make_unique<device::mojom::UsbDeviceInfo>();
  device->guid = "reader";
  device->vendor_id = 0x1209;
  auto configuration = std::make_unique<device::mojom::UsbConfigurationInfo>();
  configuration->configuration_value = 1;
  auto interface = std::make_unique<device::mojom::UsbInterfaceInfo>();
  uint8_t setting = 0;
  for (uint8_t code : classes) {
    auto alternate = std::make_unique<device::mojom::UsbAlternateInterfaceInfo>();
    alternate->alternate_setting = setting++;
    alternate->class_code = code;
    interface->alternates.push_back(std::move(alternate));
  }
  configuration->interfaces.push_back(std::move(interface));
  device->configurations.push_back(std::move(configuration));
  return device;
}

class KestruneUsbDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first use of the chooser context, which fetches the device service
    // when it connects.
    content::SetDeviceServiceForTesting(&manager_);
    // The running test's name is part of the context's name, so the tests do not ask for the same
    // context and a handler set in one does not leak into another.
    browser_context_ = KestruneBrowserContext::From(
        std::string("usb-delegate-") +
            testing::UnitTest::GetInstance()->current_test_info()->name(),
        true);
  }
  // manager_ dies with the fixture, so the global pointer to it is cleared first.
  void TearDown() override { content::SetDeviceServiceForTesting(nullptr); }

  // Declared first, so it exists before the pipe and the delegate and outlives them; mojo bindings
  // need its task runner.
  content::BrowserTaskEnvironment env_;
  FakeUsbManager manager_;
  KestruneBrowserContext* browser_context_ = nullptr;
  KestruneUsbDelegate delegate_;
};

// The platform's smart-card extensions may use smart-card readers without
// a grant; nobody else, and they no other device.
TEST_F(KestruneUsbDelegateTest, SmartCardReadersForTheSmartCardExtensionsOnly) {
  struct Case {
    const char* origin;
    std::vector<uint8_t> classes;
    bool permitted;
  };
  // In order: one matching alternate beside another class, a plain match for the second extension,
  // the right extension with the wrong class, the right class with another extension, and a listed
  // id as the host of an https origin.
  const Case cases[] = {
      {"chrome-extension://khpfeaanjngmcnplbdlpegiifgpfgdco", {0xFF, 0x0B}, true},
      {"chrome-extension://mockcojkppdndnhgonljagclgpkjbkek", {0x0B}, true},
      {"chrome-extension://khpfeaanjngmcnplbdlpegiifgpfgdco", {0xFF}, false},
      {"chrome-extension://abcdefghijklmnopabcdefghijklmnop", {0x0B}, false},
      {"https://khpfeaanjngmcnplbdlpegiifgpfgdco", {0x0B}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // The refused cases fall through to the chooser context and the permission manager, so they
    // also show that neither permits a device when nothing was granted.
    EXPECT_EQ(c.permitted,
              delegate_.HasDevicePermission(browser_context_, url::Origin::Create(GURL(c.origin)),
                                            *DeviceWithClasses(c.classes)));
  }
}

// The interface classes a page may not claim reach the device manager as
// the application's protected-classes handler leaves them.
TEST_F(KestruneUsbDelegateTest, ProtectedClassesFollowTheApplicationsHandler) {
  const url::Origin origin = url::Origin::Create(GURL("https://a.test"));
  std::vector<uint8_t> classes = {0x01, 0x03, 0x08};
  delegate_.AdjustProtectedInterfaceClasses(browser_context_, origin, nullptr, classes);
  EXPECT_EQ(std::vector<uint8_t>({0x01, 0x03, 0x08}), classes) << "no handler: all stay";
  std::vector<std::string> offered;
  // The handler gets class names, not codes, and names those that stay protected.
  // ProtectedClassCodes() turns its answer back into codes.
  browser_context_->GetPermissionManager()->SetProtectedUSBHandler(base::BindRepeating(
      [](std::vector<std::string>* offered, const base::Value::Dict& details) {
        for (const auto& name : *details.FindList("protectedClasses"))
          offered->push_back(name.GetString());
        return KestrunePermissionManager::ProtectedClassCodes({"audio", "mass-storage"});
      },
      &offered));
  delegate_.AdjustProtectedInterfaceClasses(browser_context_, origin, nullptr, classes);
  EXPECT_EQ(std::vector<std::string>({"audio", "hid", "mass-storage"}), offered);
  // 0x01, 0x03 and 0x08 were offered as audio, hid and mass-storage. The handler left out hid, so
  // 0x03 drops out of the list.
  EXPECT_EQ(std::vector<uint8_t>({0x01, 0x08}), classes);

  mojo::Remote<device::mojom::UsbDevice> device;
  // The first use of the chooser context in this test, so the call also makes it connect. The open
  // request is sent without waiting for the device list.
  delegate_.GetDevice(browser_context_, "reader", classes, device.BindNewPipeAndPassReceiver());
  // Delivers the messages waiting in the pipe; until then the fake has recorded nothing.
  env_.RunUntilIdle();
  ASSERT_EQ(1u, manager_.opened.size());
  EXPECT_EQ("reader", manager_.opened[0].first);
  EXPECT_EQ(std::vector<uint8_t>({0x01, 0x08}), manager_.opened[0].second);
}

}  // namespace
}  // namespace kestrune
