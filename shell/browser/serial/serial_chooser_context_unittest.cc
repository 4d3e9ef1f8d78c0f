/*
 * Checks how grants of serial ports to origins are made, queried and lost, and which ports a
 * request's filters admit. A fake port manager takes the place of the device service: the fixture
 * installs it before fetching the chooser context, and tests fill its port list before connecting,
 * because the list is read on request. Calls between context and fake travel over mojo pipes and
 * arrive as tasks, so a test runs the loop until idle before it looks at their effects. The filter
 * test needs neither fixture nor pipe, since it calls a static function on ports made by hand.
 */
#include "shell/browser/serial/serial_chooser_context.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/public/browser/device_service.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/cpp/serial/serial_port_info.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/serial/serial_chooser_controller.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

// The permission manager takes blink's enum type, so the application's own SERIAL value is cast
// into it.
constexpr auto kSerial = static_cast<blink::PermissionType>(KestrunePermissionType::SERIAL);

// Builds a port whose missing ids leave the has_ flag false and the number 0, so code under test
// must read the flag to tell "no id" from an id of 0.
device::mojom::SerialPortInfoPtr Port(const char* path,
                                      std::optional<uint16_t> vendor,
                                      std::optional<uint16_t> product,
                                      std::optional<std::string> name,
                                      std::optional<std::string> serial) {
  auto port = std::make_unique<device::mojom::SerialPortInfo>();
  // A fresh token for each call: two ports made with the same path still count as different ports
  // wherever the token is the key.
  port->token = base::UnguessableToken::Create();
  port->path = base::FilePath(path);
  port->has_vendor_id = vendor.has_value();
  port->vendor_id = vendor.value_or(0);
  port->has_product_id = product.has_value();
  port->product_id = product.value_or(0);
  port->display_name = std::move(name);
  port->serial_number = std::move(serial);
  return port;
}

// The device service's port manager as the context sees it: what it
// lists, and the client it was given.
class FakePortManager : public device::mojom::SerialPortManager,
                        public device::mojom::DeviceService {
 public:
  void BindSerialPortManager(
      mojo::PendingReceiver<device::mojom::SerialPortManager> receiver) override {
    // A receiver must be unbound before Bind(), so a context that connects again needs the old
    // pipe dropped first.
    receiver_.reset();
    receiver_.Bind(std::move(receiver));
  }
  // The pending receiver is destroyed on return, which closes its pipe; the tests here use serial
  // ports alone.
  void BindUsbDeviceManager(mojo::PendingReceiver<device::mojom::UsbDeviceManager>) override {}
  void BindHidManager(mojo::PendingReceiver<device::mojom::HidManager> receiver) override {}
  void SetClient(mojo::PendingRemote<device::mojom::SerialPortManagerClient> client) override {
    // As with the receiver, a bound remote cannot be bound again; the newest client replaces the
    // one before.
    client_.reset();
    client_.Bind(std::move(client));
  }
  void GetDevices(GetDevicesCallback callback) override {
    std::vector<device::mojom::SerialPortInfoPtr> copies;
    // The entries are owning pointers and cannot be copied with the vector. Cloning keeps `ports`
    // intact, so a later connection can list the same ports with the same tokens.
    for (const auto& port : ports) copies.push_back(device::CloneSerialPortInfo(*port));
    std::move(callback).Run(std::move(copies));
  }
  void OpenPort(const base::UnguessableToken& token,
                device::mojom::SerialConnectionOptionsPtr options,
                mojo::PendingReceiver<device::mojom::SerialPort> port,
                OpenPortCallback callback) override {
    // Mojo expects a reply callback to be run while the pipe is open, so the refusal is sent
    // instead of dropping the callback.
    std::move(callback).Run(false);
  }

  // Closes both pipes from the service's side. The context learns of it when the loop next runs,
  // and client_ stays unbound until SetClient() is called again.
  void Disconnect() {
    receiver_.reset();
    client_.reset();
  }

  // Changing this list tells the context nothing: a test must announce a change itself through
  // client_.
  std::vector<device::mojom::SerialPortInfoPtr> ports;
  mojo::Remote<device::mojom::SerialPortManagerClient> client_;

 private:
  mojo::Receiver<device::mojom::SerialPortManager> receiver_{this};
};

class SerialChooserContextTest : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the chooser context is fetched, so that whatever connection it makes finds
    // the fake.
    content::SetDeviceServiceForTesting(&manager_);
    // Test names differ within the suite, so each test asks for a browser context of its own and
    // grants do not carry over from one test to the next.
    browser_context_ = KestruneBrowserContext::From(
        testing::UnitTest::GetInstance()->current_test_info()->name(), true);
    context_ = SerialChooserContextFactory::GetForBrowserContext(browser_context_);
  }
  // The global pointer refers to a member of this fixture, so it is cleared before the fixture is
  // destroyed.
  void TearDown() override { content::SetDeviceServiceForTesting(nullptr); }

  // Connects and lets the port manager's list arrive.
  void Connect() {
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
    ASSERT_NE(nullptr, context_->GetPortManager());
    env_.RunUntilIdle();
  }

  // Declared first and so destroyed last: the fake's mojo endpoints need the task environment for
  // as long as they live.
  content::BrowserTaskEnvironment env_;
  FakePortManager manager_;
  KestruneBrowserContext* browser_context_ = nullptr;
  SerialChooserContext* context_ = nullptr;
  const url::Origin origin_ = url::Origin::Create(GURL("https://a.test"));
  const url::Origin other_ = url::Origin::Create(GURL("https://b.test"));
};

TEST_F(SerialChooserContextTest, OneContextPerBrowserContext) {
  // Pointer equality is the point: a second instance would have its own in-memory grants and known
  // ports.
  EXPECT_EQ(context_, SerialChooserContextFactory::GetForBrowserContext(browser_context_));
  EXPECT_NE(context_, SerialChooserContextFactory::GetForBrowserContext(
                          KestruneBrowserContext::From("serial-other", true)));
}

// Ports that can be recognised again are granted through the permission
// manager (and so answered by the device-permission handler); the others
// only in memory, for one origin.
TEST_F(SerialChooserContextTest, GrantsByKindOfPort) {
  struct Case {
    const char* what;
    device::mojom::SerialPortInfoPtr port;
    bool stored;
  };
  Case cases[] = {
      {"named, with ids and serial", Port("/dev/ttyACM0", 0x2341, 0x43, "Uno", "S1"), true},
      {"no serial number", Port("/dev/ttyUSB0", 0x0403, 0x6001, "FT232", std::nullopt), false},
      {"empty serial number", Port("/dev/ttyUSB1", 0x0403, 0x6001, "FT232", ""), false},
      {"empty name", Port("/dev/ttyUSB2", 0x0403, 0x6001, "", "S2"), false},
      {"no product id", Port("/dev/ttyUSB3", 0x0403, std::nullopt, "FT232", "S3"), false},
  };
  KestrunePermissionManager* permissions = browser_context_->GetPermissionManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.stored, SerialChooserContext::IsPersistablePort(*c.port));
    // Nothing has been granted for this port yet, so the answer after the grant below can come
    // from that grant alone.
    EXPECT_FALSE(context_->HasPortPermission(origin_, *c.port));
    context_->GrantPortPermission(origin_, *c.port, nullptr);
    EXPECT_TRUE(context_->HasPortPermission(origin_, *c.port));
    EXPECT_FALSE(context_->HasPortPermission(other_, *c.port));
    // Asks the permission manager directly, which shows where the grant went: for the ports that
    // are not stored this is false although HasPortPermission() has just said true.
    EXPECT_EQ(c.stored, permissions->CheckDevicePermission(
                            kSerial, origin_, SerialChooserContext::PortInfoToValue(*c.port)));
    // Granted ports are known by their tokens.
    ASSERT_NE(nullptr, context_->GetPortInfo(c.port->token));
    EXPECT_EQ(c.port->path, context_->GetPortInfo(c.port->token)->path);
  }
  // A handler answers for stored grants only.
  permissions->SetDevicePermissionHandler(
      base::BindRepeating([](const base::Value::Dict&) { return false; }));
  // The first port's stored grant is still there, but the handler's refusal wins over it.
  EXPECT_FALSE(context_->HasPortPermission(origin_, *cases[0].port));
  // The second port has no serial number, so its grant is in memory and the refusing handler does
  // not affect it.
  EXPECT_TRUE(context_->HasPortPermission(origin_, *cases[1].port));
}

TEST_F(SerialChooserContextTest, RecordsOfPorts) {
  auto stored = Port("/dev/ttyACM0", 0x2341, 0x43, "Uno", "S1");
  base::Value::Dict expected;
  expected.Set("name", "Uno");
  expected.Set("vendor_id", 0x2341);
  expected.Set("product_id", 0x43);
  expected.Set("serial_number", "S1");
  // Whole-record equality also proves what is absent: a port that can be recognised again is
  // recorded with neither token nor path.
  EXPECT_EQ(expected, SerialChooserContext::PortInfoToValue(*stored));

  // With no display name or ids this port is not persistable, although it has a serial number.
  auto unnamed = Port("/dev/serial/by-id/x", std::nullopt, std::nullopt, std::nullopt, "S9");
  base::Value::Dict record = SerialChooserContext::PortInfoToValue(*unnamed);
  // The path takes the place of the missing display name.
  EXPECT_EQ("/dev/serial/by-id/x", *record.FindString("name"));
  // The port has "S9", but the record leaves it out and identifies the port by its token.
  EXPECT_EQ(nullptr, record.FindString("serial_number"));
  // The vendor_id field holds 0 here; the record must omit the key, not store that 0.
  EXPECT_FALSE(record.FindInt("vendor_id"));
  ASSERT_NE(nullptr, record.FindString("token"));
  // A token is 16 bytes, and base64 turns 16 bytes into 24 characters: five full groups of four,
  // then one group with two padding signs.
  EXPECT_EQ(24u, record.FindString("token")->size());

  // Fixed halves make both text forms predictable. Deserialize() returns an optional, hence the
  // check before use.
  auto token = base::UnguessableToken::Deserialize(0x0123456789ABCDEFull, 0x0FEDCBA987654321ull);
  ASSERT_TRUE(token);
  // Both halves begin with a zero digit, so this fails if either is printed without padding to 16
  // digits.
  EXPECT_EQ("0123456789ABCDEF0FEDCBA987654321", SerialChooserContext::PortIdOf(*token));
  // The expected text decodes to EF CD AB 89 67 45 23 01, the high half reversed, then 21 43 65 87
  // A9 CB ED 0F, the low half reversed. The byte order thus differs from that of PortIdOf().
  unnamed->token = *token;
  // Each 64-bit half little-endian, the high one first.
  EXPECT_EQ("782riWdFIwEhQ2WHqcvtDw==",
            *SerialChooserContext::PortInfoToValue(*unnamed).FindString("token"));
}

TEST_F(SerialChooserContextTest, PortsComeAndGo) {
  manager_.ports.push_back(Port("/dev/ttyACM0", 0x2341, 0x43, "Uno", "S1"));
  manager_.ports.push_back(Port("/dev/ttyUSB0", 0x0403, 0x6001, "FT232", std::nullopt));
  Connect();
  // Port 0 is persistable and port 1, lacking a serial number, is not; the two run through the
  // same events so that their grants can be compared.
  const base::UnguessableToken stored = manager_.ports[0]->token;
  const base::UnguessableToken ephemeral = manager_.ports[1]->token;
  ASSERT_NE(nullptr, context_->GetPortInfo(stored));
  ASSERT_NE(nullptr, context_->GetPortInfo(ephemeral));
  context_->GrantPortPermission(origin_, *manager_.ports[0], nullptr);
  context_->GrantPortPermission(origin_, *manager_.ports[1], nullptr);

  // The same port reported again loses its in-memory grants only.
  manager_.client_->OnPortAdded(device::CloneSerialPortInfo(*manager_.ports[0]));
  manager_.client_->OnPortAdded(device::CloneSerialPortInfo(*manager_.ports[1]));
  env_.RunUntilIdle();
  EXPECT_TRUE(context_->HasPortPermission(origin_, *manager_.ports[0]));
  EXPECT_FALSE(context_->HasPortPermission(origin_, *manager_.ports[1]));

  // A removed port is no longer known; its stored grant stays.
  manager_.client_->OnPortRemoved(device::CloneSerialPortInfo(*manager_.ports[0]));
  env_.RunUntilIdle();
  EXPECT_EQ(nullptr, context_->GetPortInfo(stored));
  // The fake still owns its copy of the port, so the record can be built and matched after the
  // context has forgotten the token.
  EXPECT_TRUE(context_->HasPortPermission(origin_, *manager_.ports[0]));

  // Revoking a token never known takes nothing and does not fail.
  context_->RevokePortPermission(origin_, base::UnguessableToken::Create(), nullptr);
  EXPECT_TRUE(context_->HasPortPermission(origin_, *manager_.ports[0]));

  // The connection lost: known ports and in-memory grants go; the next use
  // connects again and lists the ports anew.
  context_->GrantPortPermission(origin_, *manager_.ports[1], nullptr);
  // The grant just above is needed because the earlier one went when the port was reported again;
  // its loss now is due to the disconnect.
  manager_.Disconnect();
  env_.RunUntilIdle();
  EXPECT_EQ(nullptr, context_->GetPortInfo(ephemeral));
  EXPECT_FALSE(context_->HasPortPermission(origin_, *manager_.ports[1]));
  Connect();
  // The fake lists the same port under an unchanged token, so the old token finds it again.
  EXPECT_NE(nullptr, context_->GetPortInfo(ephemeral));
}

TEST_F(SerialChooserContextTest, RevokingAStoredGrant) {
  manager_.ports.push_back(Port("/dev/ttyACM0", 0x2341, 0x43, "Uno", "S1"));
  Connect();
  const device::mojom::SerialPortInfo& port = *manager_.ports[0];
  context_->GrantPortPermission(origin_, port, nullptr);
  context_->GrantPortPermission(other_, port, nullptr);
  // Revoking takes a token while the stored grant is a record, so the port has to be known to the
  // context at this point.
  context_->RevokePortPermission(origin_, port.token, nullptr);
  EXPECT_FALSE(context_->HasPortPermission(origin_, port));
  // Both origins were granted the same port; taking it from one must leave the other's grant
  // alone.
  EXPECT_TRUE(context_->HasPortPermission(other_, port));
}

TEST(SerialChooserControllerTest, FiltersAdmitPorts) {
  // Sets the has_ flags just as Port() does, so an absent id in a filter is distinct from an id of
  // 0.
  auto filter = [](std::optional<uint16_t> vendor, std::optional<uint16_t> product) {
    auto f = std::make_unique<blink::mojom::SerialPortFilter>();
    f->has_vendor_id = vendor.has_value();
    f->vendor_id = vendor.value_or(0);
    f->has_product_id = product.has_value();
    f->product_id = product.value_or(0);
    return f;
  };
  auto with_ids = Port("/dev/ttyACM0", 0x2341, 0x43, "Uno", "S1");
  auto vendor_only = Port("/dev/ttyACM1", 0x2341, std::nullopt, "Uno", "S2");
  auto no_ids = Port("/dev/ttyS0", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  struct Case {
    const char* what;
    // Read two at a time: {0x0403, nullopt, 0x2341, 0x43} means one filter for a vendor and a
    // second for a vendor with a product.
    std::vector<std::optional<uint16_t>> filters;  // vendor, product pairs
    bool with_ids, vendor_only, no_ids;
  };
  // A port has to meet all that one filter names, but one matching filter is enough. The
  // vendor-only port fails {0x2341, 0x43} because it has no product id to compare.
  const Case cases[] = {
      {"no filters", {}, true, true, true},
      {"vendor", {0x2341, std::nullopt}, true, true, false},
      {"vendor and product", {0x2341, 0x43}, true, false, false},
      {"another product", {0x2341, 0x44}, false, false, false},
      {"another vendor, then the vendor", {0x0403, std::nullopt, 0x2341, 0x43}, true, false, false},
      {"a filter naming neither", {std::nullopt, std::nullopt}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<blink::mojom::SerialPortFilterPtr> filters;
    // Writing i + 1 < size() instead of i < size() - 1 keeps the empty list from wrapping around:
    // with size 0 the loop does not run.
    for (size_t i = 0; i + 1 < c.filters.size(); i += 2)
      filters.push_back(filter(c.filters[i], c.filters[i + 1]));
    EXPECT_EQ(c.with_ids, SerialChooserController::PassesFilters(filters, *with_ids));
    EXPECT_EQ(c.vendor_only, SerialChooserController::PassesFilters(filters, *vendor_only));
    EXPECT_EQ(c.no_ids, SerialChooserController::PassesFilters(filters, *no_ids));
  }
}

}  // namespace
}  // namespace kestrune
