/*
 * Exercises the HID permission state of a browser context, and the filtering and grouping behind a
 * device request, against a fake device service. The fixture installs the fake before it gets the
 * context, so that the context's request for a HID manager ends at the fake. From then on a test
 * plays the service: it calls the client that the context registered, runs the task queue, and
 * asserts on lookups and grants. The controller tests at the end need no fixture, as the verdict
 * is a static function and the groups stand on their own.
 */
#include "shell/browser/hid/hid_chooser_context.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/device_service.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/cpp/hid/hid_device_info.h"
#include "shell/browser/hid/hid_chooser_controller.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

constexpr auto kHid = static_cast<blink::PermissionType>(KestrunePermissionType::HID);

// Builds one interface record by hand. Each {page, usage} pair becomes a collection of its own, in
// the order given. The blocklist flag is not touched here; a test that needs it sets it on the
// result.
device::mojom::HidDeviceInfoPtr Device(const char* guid,
                                       const char* physical,
                                       uint16_t vendor,
                                       uint16_t product,
                                       const char* name,
                                       const char* serial,
                                       std::vector<std::pair<uint16_t, uint16_t>> usages = {
                                           {0xFF00, 0x01}}) {
  auto device = std::make_unique<device::mojom::HidDeviceInfo>();
  device->guid = guid;
  device->physical_device_id = physical;
  device->vendor_id = vendor;
  device->product_id = product;
  device->product_name = name;
  device->serial_number = serial;
  for (auto [page, usage] : usages) {
    auto c = std::make_unique<device::mojom::HidCollectionInfo>();
    c->usage = std::make_unique<device::mojom::HidUsageAndPage>();
    c->usage->usage_page = page;
    c->usage->usage = usage;
    device->collections.push_back(std::move(c));
  }
  return device;
}

// The device service's HID manager as the context sees it.
class FakeHidManager : public device::mojom::HidManager, public device::mojom::DeviceService {
 public:
  void BindSerialPortManager(
      mojo::PendingReceiver<device::mojom::SerialPortManager> receiver) override {}
  void BindUsbDeviceManager(mojo::PendingReceiver<device::mojom::UsbDeviceManager>) override {}
  // Bind() wants an unbound receiver, so the old pipe is dropped first and a context that connects
  // anew replaces its former connection.
  void BindHidManager(mojo::PendingReceiver<device::mojom::HidManager> receiver) override {
    receiver_.reset();
    receiver_.Bind(std::move(receiver));
  }
  // Keeps the client end, through which tests report plugged, unplugged and changed devices, then
  // answers with the current list. Until this call client_ is unbound, so a test has to run
  // Connect() before it uses client_.
  void GetDevicesAndSetClient(mojo::PendingRemote<device::mojom::HidManagerClient> client,
                              GetDevicesAndSetClientCallback callback) override {
    client_.reset();
    client_.Bind(std::move(client));
    std::move(callback).Run(Copies());
  }
  void GetDevices(GetDevicesCallback callback) override { std::move(callback).Run(Copies()); }
  void Connect(const std::string&, mojo::PendingRemote<device::mojom::HidConnectionClient>, bool,
               bool, ConnectCallback callback) override {
    std::move(callback).Run(mojo::PendingRemote<device::mojom::HidConnection>());
  }

  // Closes both pipes, as if the service had gone. The context learns of it from a later task, so
  // run the loop before asserting. The devices list stays, and the next connection reports it
  // again.
  void Disconnect() {
    receiver_.reset();
    client_.reset();
  }

  // What the fake reports when asked. Sending DeviceRemoved() to the client does not shorten it,
  // so a test still has the record at hand afterwards.
  std::vector<device::mojom::HidDeviceInfoPtr> devices;
  mojo::Remote<device::mojom::HidManagerClient> client_;

 private:
  // The records are move-only and the callback takes its vector over, so clones go out and the
  // originals stay usable by index.
  std::vector<device::mojom::HidDeviceInfoPtr> Copies() const {
    std::vector<device::mojom::HidDeviceInfoPtr> copies;
    for (const auto& d : devices) copies.push_back(device::CloneHidDeviceInfo(*d));
    return copies;
  }
  mojo::Receiver<device::mojom::HidManager> receiver_{this};
};

class HidChooserContextTest : public testing::Test {
 protected:
  void SetUp() override {
    content::SetDeviceServiceForTesting(&manager_);
    // The name contains the test's own, as in "hid-DevicesComeAndGo", so no two tests of this
    // fixture ask for the same browser context.
    browser_context_ = KestruneBrowserContext::From(
        std::string("hid-") + testing::UnitTest::GetInstance()->current_test_info()->name(), true);
    context_ = HidChooserContextFactory::GetForBrowserContext(browser_context_);
  }
  void TearDown() override {
    // The command line belongs to the whole process: left on, the switch would lift the blocklist
    // in later tests. Removing it here also covers a test that stops early at a failed ASSERT.
    base::CommandLine::ForCurrentProcess()->RemoveSwitch("disable-hid-blocklist");
    content::SetDeviceServiceForTesting(nullptr);
  }

  // GetHidManager() starts the connection, but the device list comes back over mojo in later
  // tasks, so the loop has to run before GetDeviceInfo() can find a device. Fill manager_.devices
  // before calling this. A failed ASSERT in here leaves the helper only, not the calling test.
  void Connect() {
    ASSERT_NE(nullptr, context_->GetHidManager());
    env_.RunUntilIdle();
  }

  // Declared before manager_, so it is built earlier and destroyed later: the mojo endpoints in
  // the fake need its task queue.
  content::BrowserTaskEnvironment env_;
  FakeHidManager manager_;
  KestruneBrowserContext* browser_context_ = nullptr;
  HidChooserContext* context_ = nullptr;
  const url::Origin origin_ = url::Origin::Create(GURL("https://a.test"));
  const url::Origin other_ = url::Origin::Create(GURL("https://b.test"));
};

// Devices that can be recognised again go to the permission manager's
// store; the others are granted in memory by guid.
TEST_F(HidChooserContextTest, GrantsByKindOfDevice) {
  struct Case {
    const char* what;
    device::mojom::HidDeviceInfoPtr device;
    bool stored;
  };
  // Each row has its own product id, so that a grant from one row cannot answer the next row's
  // check made before granting.
  Case cases[] = {
      {"named, with serial", Device("g1", "p1", 0x1209, 0x0001, "Pad", "S1"), true},
      {"serial, no name", Device("g2", "p2", 0x1209, 0x0002, "", "S2"), false},
      {"name, no serial", Device("g3", "p3", 0x1209, 0x0003, "Pad", ""), false},
  };
  KestrunePermissionManager* permissions = browser_context_->GetPermissionManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.stored, HidChooserContext::IsStorable(*c.device));
    base::Value::Dict value = HidChooserContext::DeviceInfoToValue(*c.device);
    EXPECT_EQ(c.stored, value.FindString("serialNumber") != nullptr);
    EXPECT_EQ(!c.stored, value.FindString("guid") != nullptr);
    EXPECT_FALSE(context_->HasDevicePermission(origin_, *c.device));
    context_->GrantDevicePermission(origin_, *c.device);
    EXPECT_TRUE(context_->HasDevicePermission(origin_, *c.device));
    EXPECT_FALSE(context_->HasDevicePermission(other_, *c.device));
    // Asks the store directly: a grant held in memory must not show up there, though
    // HasDevicePermission() has just said yes to it.
    EXPECT_EQ(c.stored, permissions->CheckDevicePermission(kHid, origin_, value));
  }
  // The application's handler answers for stored grants only.
  permissions->SetDevicePermissionHandler(
      base::BindRepeating([](const base::Value::Dict&) { return false; }));
  // The handler's refusal overrides the first device's grant, which is in the store; the second is
  // found by its guid without asking the handler.
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *cases[0].device));
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *cases[1].device));
}

TEST_F(HidChooserContextTest, DeviceValuesAndNames) {
  // A serial number without a product name is not enough to be stored, so the value has the guid
  // and leaves "S9" out. The ids in the placeholder name are four upper-case hex digits: 1 becomes
  // 0001 and 255 becomes 00FF.
  auto unnamed = Device("g9", "", 1, 255, "", "S9");
  base::Value::Dict expected;
  expected.Set("name", "Unknown Device (0001:00FF)");
  expected.Set("vendorId", 1);
  expected.Set("productId", 255);
  expected.Set("guid", "g9");
  EXPECT_EQ(expected, HidChooserContext::DeviceInfoToValue(*unnamed));
  EXPECT_EQ("g9", HidChooserContext::PhysicalKeyOf(*unnamed));
  auto named = Device("g1", "usb-1", 0x1209, 0x0001, "Pad", "S1");
  EXPECT_EQ(u"Pad", HidChooserContext::GetDeviceName(*named));
  EXPECT_EQ("usb-1", HidChooserContext::PhysicalKeyOf(*named));
}

TEST_F(HidChooserContextTest, DevicesComeAndGo) {
  manager_.devices.push_back(Device("g1", "p1", 0x1209, 1, "Pad", "S1"));
  manager_.devices.push_back(Device("g2", "p2", 0x1209, 2, "Pad", ""));
  Connect();
  ASSERT_NE(nullptr, context_->GetDeviceInfo("g1"));
  ASSERT_NE(nullptr, context_->GetDeviceInfo("g2"));
  EXPECT_EQ(nullptr, context_->GetDeviceInfo("g3"));
  context_->GrantDevicePermission(origin_, *manager_.devices[0]);
  context_->GrantDevicePermission(origin_, *manager_.devices[1]);

  // Unplugged: the in-memory grant goes, the stored one stays.
  manager_.client_->DeviceRemoved(device::CloneHidDeviceInfo(*manager_.devices[0]));
  manager_.client_->DeviceRemoved(device::CloneHidDeviceInfo(*manager_.devices[1]));
  // The calls above travel through a mojo pipe; the context has seen neither removal until the
  // loop runs.
  env_.RunUntilIdle();
  EXPECT_EQ(nullptr, context_->GetDeviceInfo("g2"));
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *manager_.devices[0]));
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *manager_.devices[1]));

  // Plugged in again the ephemeral device needs a new grant.
  manager_.client_->DeviceAdded(device::CloneHidDeviceInfo(*manager_.devices[1]));
  env_.RunUntilIdle();
  EXPECT_NE(nullptr, context_->GetDeviceInfo("g2"));
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *manager_.devices[1]));

  // A changed record replaces the stored one.
  auto renamed = Device("g2", "p2", 0x1209, 2, "Pad 2", "");
  manager_.client_->DeviceChanged(device::CloneHidDeviceInfo(*renamed));
  env_.RunUntilIdle();
  ASSERT_NE(nullptr, context_->GetDeviceInfo("g2"));
  EXPECT_EQ("Pad 2", context_->GetDeviceInfo("g2")->product_name);

  // The connection lost: devices and in-memory grants go, the next use
  // lists the devices anew.
  context_->GrantDevicePermission(origin_, *manager_.devices[1]);
  manager_.Disconnect();
  env_.RunUntilIdle();
  // Nothing has asked for the manager since the loss, so the device list is still empty here.
  EXPECT_EQ(nullptr, context_->GetDeviceInfo("g2"));
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *manager_.devices[1]));
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *manager_.devices[0]));
  Connect();
  EXPECT_NE(nullptr, context_->GetDeviceInfo("g2"));
}

TEST_F(HidChooserContextTest, RevokingAPhysicalDevice) {
  // Three interfaces of one device, and two unrelated devices without a
  // physical id.
  manager_.devices.push_back(Device("a", "usb-1", 0x1209, 1, "Pad", ""));
  manager_.devices.push_back(Device("b", "usb-1", 0x1209, 1, "Pad", ""));
  manager_.devices.push_back(Device("c", "usb-1", 0x1209, 1, "Pad", ""));
  manager_.devices.push_back(Device("x", "", 0x1209, 2, "", ""));
  // Shares an empty physical id with x. Were that compared like a real one, revoking x would take
  // y along.
  manager_.devices.push_back(Device("y", "", 0x1209, 3, "", ""));
  manager_.devices.push_back(Device("s", "usb-2", 0x1209, 4, "Key", "S4"));
  // In-memory grants are kept by guid, which says nothing of the physical device; the list fetched
  // here is what links a, b and c.
  Connect();
  for (const auto& d : manager_.devices) {
    context_->GrantDevicePermission(origin_, *d);
    context_->GrantDevicePermission(other_, *d);
  }
  // Index 1 is b, and all of usb-1 must lose the grant with it, so a and c too. Index 3 is x,
  // which stands alone. Index 5 is s, whose name and serial number put its grant in the store.
  context_->RevokeDevicePermission(origin_, *manager_.devices[1]);
  context_->RevokeDevicePermission(origin_, *manager_.devices[3]);
  context_->RevokeDevicePermission(origin_, *manager_.devices[5]);
  struct Expect {
    size_t index;
    bool origin;
  };
  const Expect expected[] = {{0, false}, {1, false}, {2, false},
                             {3, false}, {4, true},  {5, false}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(manager_.devices[e.index]->guid);
    EXPECT_EQ(e.origin, context_->HasDevicePermission(origin_, *manager_.devices[e.index]));
    EXPECT_TRUE(context_->HasDevicePermission(other_, *manager_.devices[e.index]));
  }
}

TEST_F(HidChooserContextTest, BlocklistAndFidoOrigins) {
  auto blocked = Device("k", "usb-9", 0x1209, 9, "Keyboard", "", {{0x01, 0x06}});
  blocked->is_excluded_by_blocklist = true;
  context_->GrantDevicePermission(origin_, *blocked);
  // The grant was recorded all the same; it is the check that refuses, because of the flag. Once
  // the switch is set below, the same grant counts without being made again.
  EXPECT_FALSE(context_->HasDevicePermission(origin_, *blocked));

  struct Case {
    const char* origin;
    bool allowed;
  };
  // Scheme and host both count: the fourth row has the host of the first under https and is
  // refused.
  const Case cases[] = {
      {"chrome-extension://ckcendljdlmgnhghiaomidhiiclmapok", true},
      {"chrome-extension://lfboplenmmjcmpbkeemecobbadnmpfhi", true},
      {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"https://ckcendljdlmgnhghiaomidhiiclmapok", false},
      {"https://a.test", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(c.allowed, context_->IsFidoAllowedForOrigin(url::Origin::Create(GURL(c.origin))));
  }

  // Appended only after the refusals were checked, since the switch lifts both the device flag and
  // the origin list, even for a plain web origin.
  base::CommandLine::ForCurrentProcess()->AppendSwitch("disable-hid-blocklist");
  EXPECT_TRUE(context_->HasDevicePermission(origin_, *blocked));
  for (const Case& c : cases)
    EXPECT_TRUE(context_->IsFidoAllowedForOrigin(url::Origin::Create(GURL(c.origin))));
}

// An id that is not given leaves its has_ flag false and its value 0, which tells a missing id
// from the id 0. For example, Filter(7, std::nullopt, 0x0C) asks for vendor 7 with a collection on
// page 0x0C, whatever the product and usage.
blink::mojom::HidDeviceFilterPtr Filter(std::optional<uint16_t> vendor,
                                        std::optional<uint16_t> product,
                                        std::optional<uint16_t> page = std::nullopt,
                                        std::optional<uint16_t> usage = std::nullopt) {
  auto f = std::make_unique<blink::mojom::HidDeviceFilter>();
  f->has_vendor_id = vendor.has_value();
  f->vendor_id = vendor.value_or(0);
  f->has_product_id = product.has_value();
  f->product_id = product.value_or(0);
  f->has_usage_page = page.has_value();
  f->usage_page = page.value_or(0);
  f->has_usage = usage.has_value();
  f->usage = usage.value_or(0);
  return f;
}

// Each row gives one request and its verdict on five fixed devices. Refusals come before the
// filters: the mouse has vendor 7 and would pass the "vendor 7" filter, yet its verdict stays
// kBlocklisted.
TEST(HidChooserControllerTest, WhatARequestShows) {
  using Verdict = HidChooserController::Verdict;
  auto v7p9 = Device("1", "", 7, 9, "Nine", "", {{0xFF00, 1}});
  auto v7p8 = Device("2", "", 7, 8, "Eight", "", {{0x0C, 1}, {0xFF00, 2}});
  auto v3p9 = Device("3", "", 3, 9, "Other", "", {{0xFF00, 1}});
  // A security key by its second collection only. The blocklist flag is set as well, so the rows
  // show which reason wins: kFido while keys are refused, and not kBlocklisted once they are
  // allowed.
  auto key = Device("4", "", 0x1050, 0x0407, "Key", "", {{0x01, 0x06}, {0xF1D0, 0x01}});
  key->is_excluded_by_blocklist = true;
  auto blocked = Device("5", "", 7, 5, "Mouse", "", {{0x01, 0x02}});
  blocked->is_excluded_by_blocklist = true;

  struct Case {
    const char* what;
    std::vector<blink::mojom::HidDeviceFilterPtr> filters, exclusions;
    bool fido_allowed;
    Verdict v7p9, v7p8, v3p9, key, blocked;
  };
  // The filter pointers are move-only, while the elements of an initializer list can only be
  // copied, so a fold over the arguments fills the vector.
  auto list = [](auto... filters) {
    std::vector<blink::mojom::HidDeviceFilterPtr> out;
    (out.push_back(std::move(filters)), ...);
    return out;
  };
  // In the third row v7p9 passes the filter for vendor 7 but also matches the exclusion 7/9 and is
  // dropped; v7p8 passes the first and misses the second. In the last row the key's vendor 0x1050
  // fails the filter for vendor 7, as v3p9 does.
  Case cases[] = {
      {"no filters", {}, {}, false, Verdict::kShown, Verdict::kShown, Verdict::kShown,
       Verdict::kFido, Verdict::kBlocklisted},
      {"vendor 7", list(Filter(7, std::nullopt)), {}, false, Verdict::kShown, Verdict::kShown,
       Verdict::kFiltered, Verdict::kFido, Verdict::kBlocklisted},
      {"vendor 7 without product 9", list(Filter(7, std::nullopt)), list(Filter(7, 9)), false,
       Verdict::kFiltered, Verdict::kShown, Verdict::kFiltered, Verdict::kFido,
       Verdict::kBlocklisted},
      {"usage page of a second collection", list(Filter(std::nullopt, std::nullopt, 0xFF00, 2)),
       {}, false, Verdict::kFiltered, Verdict::kShown, Verdict::kFiltered, Verdict::kFido,
       Verdict::kBlocklisted},
      {"usage page alone", list(Filter(std::nullopt, std::nullopt, 0xFF00)), {}, false,
       Verdict::kShown, Verdict::kShown, Verdict::kShown, Verdict::kFido, Verdict::kBlocklisted},
      {"vendor and usage page together", list(Filter(7, std::nullopt, 0x0C)), {}, false,
       Verdict::kFiltered, Verdict::kShown, Verdict::kFiltered, Verdict::kFido,
       Verdict::kBlocklisted},
      {"either of two filters", list(Filter(3, 9), Filter(7, 8)), {}, false, Verdict::kFiltered,
       Verdict::kShown, Verdict::kShown, Verdict::kFido, Verdict::kBlocklisted},
      {"security keys allowed: the blocklist flag is not consulted for them", {}, {}, true,
       Verdict::kShown, Verdict::kShown, Verdict::kShown, Verdict::kShown,
       Verdict::kBlocklisted},
      {"security keys allowed, still filtered", list(Filter(7, std::nullopt)), {}, true,
       Verdict::kShown, Verdict::kShown, Verdict::kFiltered, Verdict::kFiltered,
       Verdict::kBlocklisted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.v7p9, HidChooserController::Judge(c.filters, c.exclusions, c.fido_allowed, *v7p9));
    EXPECT_EQ(c.v7p8, HidChooserController::Judge(c.filters, c.exclusions, c.fido_allowed, *v7p8));
    EXPECT_EQ(c.v3p9, HidChooserController::Judge(c.filters, c.exclusions, c.fido_allowed, *v3p9));
    EXPECT_EQ(c.key, HidChooserController::Judge(c.filters, c.exclusions, c.fido_allowed, *key));
    EXPECT_EQ(c.blocked,
              HidChooserController::Judge(c.filters, c.exclusions, c.fido_allowed, *blocked));
  }
}

TEST(HidChooserControllerTest, InterfacesGroupByPhysicalDevice) {
  HidDeviceGroups groups;
  auto a = Device("a", "usb-1", 1, 1, "Pad", "");
  auto b = Device("b", "usb-1", 1, 1, "Pad", "");
  auto c = Device("c", "usb-1", 1, 1, "Pad", "");
  auto lone = Device("z", "", 2, 2, "", "");
  // True means a new device, not just a new interface: b and c join usb-1 later and add no item of
  // their own.
  EXPECT_TRUE(groups.Add(*a));
  EXPECT_TRUE(groups.Add(*lone));
  EXPECT_FALSE(groups.Add(*b));
  EXPECT_FALSE(groups.Add(*c));
  EXPECT_EQ((std::vector<std::string>{"usb-1", "z"}), groups.items());
  auto guids = [&](const std::string& key) {
    std::vector<std::string> out;
    if (const auto* list = groups.Find(key))
      for (const auto& d : *list) out.push_back(d->guid);
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), guids("usb-1"));

  // One interface unplugged: the device stays with the others.
  groups.Remove(*b);
  EXPECT_EQ((std::vector<std::string>{"a", "c"}), guids("usb-1"));
  EXPECT_TRUE(groups.Has("usb-1"));

  // A changed record replaces its own entry; one never stored joins.
  auto renamed = Device("a", "usb-1", 1, 1, "Pad 2", "");
  groups.Replace(*renamed);
  // b was removed above, so there is no entry to replace: it goes to the end, while a keeps its
  // place at the front.
  groups.Replace(*b);
  EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), guids("usb-1"));
  EXPECT_EQ("Pad 2", (*groups.Find("usb-1"))[0]->product_name);

  // The last interfaces gone, the device goes from the items.
  groups.Remove(*a);
  groups.Remove(*b);
  groups.Remove(*c);
  // An empty group must not linger, or the chooser would keep a device that has no interface left
  // to grant.
  EXPECT_FALSE(groups.Has("usb-1"));
  EXPECT_EQ((std::vector<std::string>{"z"}), groups.items());
}

}  // namespace
}  // namespace kestrune
