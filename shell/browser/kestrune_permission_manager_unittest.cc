/*
 * Drives the permission manager of a real browser context and checks both its default answers and
 * what the application's handlers see and decide. Each test installs its handlers as lambdas bound
 * to local variables, makes a call and reads the results straight away, without running a message
 * loop. The expectations therefore also pin down that these answers arrive synchronously. Device
 * tests describe devices as dictionaries of ids and compare stored grants with a handler's
 * verdict.
 */
#include "shell/browser/kestrune_permission_manager.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {
namespace {

using Status = blink::mojom::PermissionStatus;
using blink::PermissionType;

// The manager's methods take blink::PermissionType, which has no names for these types, so the
// tests cast them once here.
constexpr auto kHid = static_cast<PermissionType>(KestrunePermissionType::HID);
constexpr auto kUsb = static_cast<PermissionType>(KestrunePermissionType::USB);
constexpr auto kSerial =
    static_cast<PermissionType>(KestrunePermissionType::SERIAL);

// An absent id leaves its key out altogether instead of storing an empty value; the matching cases
// below depend on that difference. `serial_port` switches to the key spelling used for serial
// ports.
base::Value::Dict Device(std::optional<int> vendor,
                         std::optional<int> product,
                         const char* serial,
                         bool serial_port = false) {
  base::Value::Dict device;
  if (vendor) device.Set(serial_port ? "vendor_id" : "vendorId", *vendor);
  if (product) device.Set(serial_port ? "product_id" : "productId", *product);
  if (serial) device.Set(serial_port ? "serial_number" : "serialNumber", serial);
  return device;
}

class KestrunePermissionManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A context of its own per test: the map keeps every context.
    context_ = KestruneBrowserContext::From(
        testing::UnitTest::GetInstance()->current_test_info()->name(), true);
    // The page has to belong to context_, so that frame() and manager() concern the same browser
    // context.
    content::WebContents::CreateParams params;
    params.browser_context = context_;
    page_ = content::WebContents::Create(params);
  }

  KestrunePermissionManager* manager() {
    return context_->GetPermissionManager();
  }
  content::RenderFrameHost* frame() { return page_->GetPrimaryMainFrame(); }

  // Members are destroyed in reverse order, so the page goes while the task environment it needs
  // is still alive.
  content::BrowserTaskEnvironment env_;
  KestruneBrowserContext* context_ = nullptr;
  std::unique_ptr<content::WebContents> page_;
};

// Covers the defaults with no handler set. Requests are granted and checks pass, while Bluetooth
// pairing is the exception and is not confirmed.
TEST_F(KestrunePermissionManagerTest, WithoutHandlersEverythingIsAllowed) {
  std::optional<std::vector<Status>> answer;
  manager()->RequestPermissionsWithDetails(
      frame(), {PermissionType::GEOLOCATION, PermissionType::NOTIFICATIONS},
      {}, base::BindOnce([](std::optional<std::vector<Status>>* out,
                            const std::vector<Status>& s) { *out = s; },
                         &answer));
  // Nothing has pumped a loop since the request, so an answer here means the callback ran inside
  // the call.
  ASSERT_TRUE(answer);
  EXPECT_EQ((std::vector<Status>{Status::GRANTED, Status::GRANTED}), *answer);
  EXPECT_TRUE(manager()->CheckPermissionWithDetails(
      PermissionType::MIDI, nullptr, GURL("https://a.test"), {}));
  std::optional<base::Value::Dict> paired;
  manager()->CheckBluetoothDevicePair(
      {}, base::BindOnce([](std::optional<base::Value::Dict>* out,
                            base::Value::Dict d) { *out = std::move(d); },
                         &paired));
  ASSERT_TRUE(paired);
  EXPECT_EQ(std::optional<bool>(false), paired->FindBool("confirmed"));
  // 0x07 and 0x03 come back in the order given, so all the classes passed in stay protected.
  EXPECT_EQ((std::vector<uint8_t>{0x07, 0x03}),
            manager()->CheckProtectedUSBClasses({0x07, 0x03}));
}

// The handler stores its callbacks instead of running them, which holds the request open and lets
// the test answer in parts and out of order.
TEST_F(KestrunePermissionManagerTest, ClearingTheHandlerSettlesPendingRequests) {
  std::vector<KestrunePermissionManager::StatusCallback> answers;
  std::vector<std::string> urls;
  manager()->SetPermissionRequestHandler(base::BindRepeating(
      [](std::vector<KestrunePermissionManager::StatusCallback>* answers,
         std::vector<std::string>* urls, content::WebContents* contents,
         PermissionType type, KestrunePermissionManager::StatusCallback cb,
         const base::Value::Dict& details) {
        answers->push_back(std::move(cb));
        // FindString gives null for a missing key, so this dereference relies on the manager
        // adding "requestingUrl" even though the caller's details are empty.
        urls->push_back(*details.FindString("requestingUrl"));
      },
      &answers, &urls));
  std::optional<std::vector<Status>> answer;
  manager()->RequestPermissionsWithDetails(
      frame(),
      {PermissionType::GEOLOCATION, PermissionType::NOTIFICATIONS,
       PermissionType::MIDI},
      {}, base::BindOnce([](std::optional<std::vector<Status>>* out,
                            const std::vector<Status>& s) { *out = s; },
                         &answer));
  // The handler runs once per permission, not once per request, and has done so before the request
  // call returns.
  ASSERT_EQ(3u, answers.size());
  std::move(answers[0]).Run(Status::GRANTED);
  std::move(answers[2]).Run(Status::GRANTED);
  // Two of three answers are not enough: the caller gets all the statuses together or none yet.
  EXPECT_FALSE(answer);
  EXPECT_EQ(1u, manager()->pending_requests());

  manager()->SetPermissionRequestHandler({});
  ASSERT_TRUE(answer);
  // Positions 0 and 2 keep the answers they were given, and position 1, never answered, turns into
  // DENIED. The order is that of the permissions asked for, not that of the answers.
  EXPECT_EQ((std::vector<Status>{Status::GRANTED, Status::DENIED,
                                 Status::GRANTED}),
            *answer);
  EXPECT_EQ(0u, manager()->pending_requests());
  // A late answer has nothing left to change.
  std::move(answers[1]).Run(Status::GRANTED);
  EXPECT_EQ(Status::DENIED, (*answer)[1]);
}

// A status query that has origins but no frame still reaches the check handler, with details that
// fit the missing frame.
TEST_F(KestrunePermissionManagerTest, ChecksWithoutAFrameCarryNoRequestingUrl) {
  std::vector<base::Value::Dict> seen;
  manager()->SetPermissionCheckHandler(base::BindRepeating(
      [](std::vector<base::Value::Dict>* seen, content::WebContents* contents,
         PermissionType type, const GURL& origin,
         const base::Value::Dict& details) {
        seen->push_back(details.Clone());
        // Passes only when no web contents came along, so the GRANTED below also proves that the
        // handler was given null.
        return contents == nullptr;
      },
      &seen));
  EXPECT_EQ(Status::GRANTED,
            manager()->GetPermissionStatus(PermissionType::VIDEO_CAPTURE,
                                           GURL("https://a.test/x"),
                                           GURL("https://b.test/")));
  ASSERT_EQ(1u, seen.size());
  // With no frame there is no page URL to report, so the key is absent, not empty.
  EXPECT_EQ(nullptr, seen[0].Find("requestingUrl"));
  EXPECT_EQ(std::optional<bool>(false), seen[0].FindBool("isMainFrame"));
  EXPECT_EQ("https://b.test/", *seen[0].FindString("embeddingOrigin"));
  // The media type is worked out from the permission: VIDEO_CAPTURE gives "video".
  EXPECT_EQ("video", *seen[0].FindString("mediaType"));
}

// Stores four grants and then asks about devices that differ from them in one respect at a time.
// Type, origin, vendor, product and serial number must all agree for a HID or USB device, while a
// serial port without a serial number can match on vendor and product alone.
TEST_F(KestrunePermissionManagerTest, GrantedDevicesMatchByTheirIds) {
  const url::Origin origin = url::Origin::Create(GURL("https://a.test"));
  const url::Origin other = url::Origin::Create(GURL("https://b.test"));
  manager()->GrantDevicePermission(kHid, origin, Device(1, 2, "s1"));
  // A missing vendor is part of the identity: it equals another missing vendor but not vendor 3.
  manager()->GrantDevicePermission(kUsb, origin, Device(std::nullopt, 2, "s2"));
  // Differs from the first grant only in having no serial number, so it shows that such a grant
  // neither matches a check nor stands in for "s1".
  manager()->GrantDevicePermission(kHid, origin, Device(1, 2, nullptr));
  // Ports follow a looser rule: this grant has no serial number, so a port 5/6 that reports "any"
  // matches it, while 5/7 fails on the product.
  manager()->GrantDevicePermission(kSerial, origin,
                                   Device(5, 6, nullptr, true));
  struct Case {
    const char* what;
    PermissionType type;
    const url::Origin* origin;
    base::Value::Dict device;
    bool granted;
  } cases[] = {
      {"same hid", kHid, &origin, Device(1, 2, "s1"), true},
      {"other origin", kHid, &other, Device(1, 2, "s1"), false},
      {"other type", kUsb, &origin, Device(1, 2, "s1"), false},
      {"other serial", kHid, &origin, Device(1, 2, "s9"), false},
      {"no serial", kHid, &origin, Device(1, 2, nullptr), false},
      {"vendor absent on both", kUsb, &origin, Device(std::nullopt, 2, "s2"),
       true},
      {"vendor absent on one", kUsb, &origin, Device(3, 2, "s2"), false},
      {"port without serial", kSerial, &origin, Device(5, 6, "any", true),
       true},
      {"port of another product", kSerial, &origin,
       Device(5, 7, nullptr, true), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.granted,
              manager()->CheckDevicePermission(c.type, *c.origin, c.device))
        << c.what;
  }
  // The revoke must name the same ids as the grant it removes.
  manager()->RevokeDevicePermission(kHid, origin, Device(1, 2, "s1"));
  EXPECT_FALSE(manager()->CheckDevicePermission(kHid, origin,
                                                Device(1, 2, "s1")));
  // A device without a serial number is kept but never found or revoked.
  EXPECT_FALSE(manager()->CheckDevicePermission(kHid, origin,
                                                Device(1, 2, nullptr)));
}

// Starts with a matching grant in the store, so the handler's refusal can be told apart from a
// device that was simply never granted.
TEST_F(KestrunePermissionManagerTest, ADeviceHandlerDecidesAndRecordsNothing) {
  const url::Origin origin = url::Origin::Create(GURL("https://a.test"));
  manager()->GrantDevicePermission(kHid, origin, Device(1, 2, "s1"));
  std::vector<base::Value::Dict> seen;
  manager()->SetDevicePermissionHandler(base::BindRepeating(
      [](std::vector<base::Value::Dict>* seen, const base::Value::Dict& d) {
        seen->push_back(d.Clone());
        return false;
      },
      &seen));
  EXPECT_FALSE(manager()->CheckDevicePermission(kHid, origin,
                                                Device(1, 2, "s1")));
  // One check makes one handler call; the size is asserted first because the lines below index
  // into the list.
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("hid", *seen[0].FindString("deviceType"));
  EXPECT_EQ("https://a.test", *seen[0].FindString("origin"));
  EXPECT_EQ("s1", *seen[0].FindDict("device")->FindString("serialNumber"));
  // Grants are not stored while a handler decides; revokes still apply.
  manager()->GrantDevicePermission(kUsb, origin, Device(1, 2, "u1"));
  manager()->RevokeDevicePermission(kHid, origin, Device(1, 2, "s1"));
  // Removing the handler makes the store answer again, which is how the next two checks can see
  // what it holds: the USB grant never got in and the HID grant is gone.
  manager()->SetDevicePermissionHandler({});
  EXPECT_FALSE(manager()->CheckDevicePermission(kUsb, origin,
                                                Device(1, 2, "u1")));
  EXPECT_FALSE(manager()->CheckDevicePermission(kHid, origin,
                                                Device(1, 2, "s1")));
}

// Class codes are turned into names for the handler, and the names it answers with are turned back
// into codes.
TEST_F(KestrunePermissionManagerTest, ProtectedClassesGoByName) {
  std::vector<std::string> shown;
  manager()->SetProtectedUSBHandler(base::BindRepeating(
      [](std::vector<std::string>* shown, const base::Value::Dict& details) {
        for (const base::Value& name : *details.FindList("protectedClasses"))
          shown->push_back(name.GetString());
        // "hid" gives 0x03 and "wireless" gives 0xE0; "HID" adds no second 0x03 and "nothing" is
        // dropped.
        return KestrunePermissionManager::ProtectedClassCodes(
            {"hid", "HID", "wireless", "nothing"});
      },
      &shown));
  // The result follows the order of the handler's answer, not that of the input. 0x01 was passed
  // in but is missing from the answer, so it is no longer protected.
  EXPECT_EQ((std::vector<uint8_t>{0x03, 0xE0}),
            manager()->CheckProtectedUSBClasses({0xE0, 0x07, 0x01, 0x03}));
  // 0x07 has no name to show, so the handler hears of three classes out of four, in input order.
  EXPECT_EQ((std::vector<std::string>{"wireless", "audio", "hid"}), shown);
}

}  // namespace
}  // namespace kestrune
