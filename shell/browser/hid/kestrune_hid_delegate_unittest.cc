/*
 * Exercises the delegate against a real browser context with a fake device service beneath it. The
 * fake keeps the client end that the HID chooser context registers, and a test plays the device
 * side by calling that client. Events then pass through the chooser context and the delegate to
 * Recorder objects, which write them down as short strings. Mojo delivers asynchronously, so a
 * test has to run the task environment until idle after registering and again after sending
 * events.
 */
#include "shell/browser/hid/kestrune_hid_delegate.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/device_service.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/cpp/hid/hid_device_info.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

// Serves as both the device service and its HID manager. It reports no devices of its own, so the
// only ones known are those a test announces through client_.
class FakeDeviceService : public device::mojom::HidManager, public device::mojom::DeviceService {
 public:
  void BindSerialPortManager(
      mojo::PendingReceiver<device::mojom::SerialPortManager> receiver) override {}
  void BindUsbDeviceManager(mojo::PendingReceiver<device::mojom::UsbDeviceManager>) override {}
  void BindHidManager(mojo::PendingReceiver<device::mojom::HidManager> receiver) override {
    // Binding a receiver that is already bound is an error, so a new connection replaces the old
    // one.
    receiver_.reset();
    receiver_.Bind(std::move(receiver));
  }
  void GetDevicesAndSetClient(mojo::PendingRemote<device::mojom::HidManagerClient> client,
                              GetDevicesAndSetClientCallback callback) override {
    // Keeps the latest client, which is the one the tests' events go to.
    client_.reset();
    client_.Bind(std::move(client));
    std::move(callback).Run({});
  }
  void GetDevices(GetDevicesCallback callback) override { std::move(callback).Run({}); }
  void Connect(const std::string&, mojo::PendingRemote<device::mojom::HidConnectionClient>, bool,
               bool, ConnectCallback callback) override {
    // An invalid remote stands for a connection that could not be opened.
    std::move(callback).Run(mojo::PendingRemote<device::mojom::HidConnection>());
  }

  // Public because the tests send device events through it; unbound until the chooser context has
  // registered.
  mojo::Remote<device::mojom::HidManagerClient> client_;

 private:
  mojo::Receiver<device::mojom::HidManager> receiver_{this};
};

// Records what it hears; may remove itself on a removal.
class Recorder : public content::HidDelegate::Observer {
 public:
  // The sign gives the event and the rest the guid, so an added device "a" is recorded as "+a".
  void OnDeviceAdded(const device::mojom::HidDeviceInfo& d) override { heard.push_back("+" + d.guid); }
  void OnDeviceRemoved(const device::mojom::HidDeviceInfo& d) override {
    heard.push_back("-" + d.guid);
    // Runs while the delegate is still iterating its observers, which is the case this flag exists
    // to cover.
    if (remove_self_on_removal) delegate->RemoveObserver(context, this);
  }
  void OnDeviceChanged(const device::mojom::HidDeviceInfo& d) override { heard.push_back("~" + d.guid); }
  void OnHidManagerConnectionError() override { heard.push_back("lost"); }

  std::vector<std::string> heard;
  bool remove_self_on_removal = false;
  // This and context are needed only when remove_self_on_removal is set; otherwise they may stay
  // null.
  KestruneHidDelegate* delegate = nullptr;
  content::BrowserContext* context = nullptr;
};

// Fills in just the guid and a vendor id; the guid is what the recorders and GetDeviceInfo tell
// devices apart by.
device::mojom::HidDeviceInfoPtr Device(const char* guid) {
  auto device = std::make_unique<device::mojom::HidDeviceInfo>();
  device->guid = guid;
  device->vendor_id = 0x1209;
  return device;
}

class KestruneHidDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the browser context is made, so that whatever asks for the device service
    // finds the fake.
    content::SetDeviceServiceForTesting(&service_);
    // The name contains the running test's name and so differs from test to test.
    browser_context_ = KestruneBrowserContext::From(
        std::string("hid-delegate-") +
            testing::UnitTest::GetInstance()->current_test_info()->name(),
        true);
  }
  // Clears the global pointer while service_ still exists, since members are destroyed only after
  // TearDown.
  void TearDown() override { content::SetDeviceServiceForTesting(nullptr); }

  // Comes first so that it outlives the other members, whose mojo ends need its task runner;
  // delegate_ comes last and is destroyed first.
  content::BrowserTaskEnvironment env_;
  FakeDeviceService service_;
  KestruneBrowserContext* browser_context_ = nullptr;
  KestruneHidDelegate delegate_;
};

TEST_F(KestruneHidDelegateTest, RequestPermissionAsksTheCheckHandler) {
  const url::Origin origin = url::Origin::Create(GURL("https://a.test:8443/page"));
  // With no check handler set the permission is granted; a null context is refused before anything
  // is asked.
  EXPECT_TRUE(delegate_.CanRequestDevicePermission(browser_context_, origin));
  EXPECT_FALSE(delegate_.CanRequestDevicePermission(nullptr, origin));

  std::string permission_name;
  std::string security_origin;
  // The handler refuses and copies out what it was asked, so the test can tell a refusal by the
  // handler from one made earlier.
  browser_context_->GetPermissionManager()->SetPermissionCheckHandler(base::BindRepeating(
      [](std::string* name, std::string* seen, content::WebContents*, blink::PermissionType type,
         const GURL&, const base::Value::Dict& details) {
        *name = type == static_cast<blink::PermissionType>(KestrunePermissionType::HID) ? "hid"
                                                                                       : "other";
        if (const std::string* value = details.FindString("securityOrigin")) *seen = *value;
        return false;
      },
      &permission_name, &security_origin));
  EXPECT_FALSE(delegate_.CanRequestDevicePermission(browser_context_, origin));
  EXPECT_EQ("hid", permission_name);
  // The path is gone and the port kept: only the origin is reported.
  EXPECT_EQ("https://a.test:8443/", security_origin);
}

TEST_F(KestruneHidDelegateTest, ServiceWorkersOnlyForExtensions) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  const Case cases[] = {
      {"chrome-extension://abcdefghijklmnopabcdefghijklmnop", true},
      {"https://a.test", false},
      {"file:///tmp/x.html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(c.allowed,
              delegate_.IsServiceWorkerAllowedForOrigin(url::Origin::Create(GURL(c.origin))));
  }
  // A default-constructed origin is opaque and has no chrome-extension scheme.
  EXPECT_FALSE(delegate_.IsServiceWorkerAllowedForOrigin(url::Origin()));
}

TEST_F(KestruneHidDelegateTest, ObserversHearTheirContextsDevices) {
  Recorder first, second;
  first.delegate = &delegate_;
  first.context = browser_context_;
  first.remove_self_on_removal = true;
  delegate_.AddObserver(browser_context_, &first);
  delegate_.AddObserver(browser_context_, &second);
  // Added twice: still heard once.
  delegate_.AddObserver(browser_context_, &second);
  // Lets the manager binding and the client registration arrive; before that client_ is not bound.
  env_.RunUntilIdle();
  ASSERT_TRUE(service_.client_.is_bound());

  // All four events are queued in order here and delivered by the next RunUntilIdle.
  service_.client_->DeviceAdded(Device("a"));
  service_.client_->DeviceChanged(Device("a"));
  service_.client_->DeviceRemoved(Device("a"));
  service_.client_->DeviceAdded(Device("b"));
  env_.RunUntilIdle();
  // The first recorder left while handling "-a" and so misses "+b"; the second hears all four,
  // each once despite its double registration.
  EXPECT_EQ((std::vector<std::string>{"+a", "~a", "-a"}), first.heard);
  EXPECT_EQ((std::vector<std::string>{"+a", "~a", "-a", "+b"}), second.heard);
  // The chooser context follows the same events: "b" is still present, while "a" was removed.
  ASSERT_NE(nullptr, delegate_.GetDeviceInfo(browser_context_, "b"));
  EXPECT_EQ(nullptr, delegate_.GetDeviceInfo(browser_context_, "a"));

  // The recorder is a local and dies before delegate_, so it has to leave the list first; the
  // other one has already removed itself.
  delegate_.RemoveObserver(browser_context_, &second);
}

}  // namespace
}  // namespace kestrune
