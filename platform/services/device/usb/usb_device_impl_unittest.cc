// The checks an open device makes before the device hears of a call, and
// the setup packets of control transfers, against a recording backend.
#include "services/device/usb/usb_device_impl.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "gtest/gtest.h"

namespace device {
namespace {

using mojom::UsbTransferStatus;

// Says what it was asked, in order; transfers answer at once.
class RecordingBackend : public UsbDeviceBackend {
 public:
  // `log` belongs to the test and must outlive the backend, which writes to it even while it is
  // being closed.
  explicit RecordingBackend(std::vector<std::string>* log) : log_(log) {}
  // The comma operator logs first and then yields kOk, since Say itself returns a bool.
  mojom::UsbOpenDeviceResult Open() override { return Say("open"), mojom::UsbOpenDeviceResult::kOk; }
  void Close() override { Say("close"); }
  bool SetConfiguration(uint8_t value) override { return Say("config " + std::to_string(value)); }
  bool ClaimInterface(uint8_t n) override { return Say("claim " + std::to_string(n)); }
  bool ReleaseInterface(uint8_t n) override { return Say("release " + std::to_string(n)); }
  bool SetInterfaceAlternateSetting(uint8_t n, uint8_t a) override {
    return Say("alternate " + std::to_string(n) + " " + std::to_string(a));
  }
  bool Reset() override { return Say("reset"); }
  bool ClearHalt(uint8_t endpoint) override { return Say("halt " + std::to_string(endpoint)); }
  void ControlTransfer(const uint8_t setup[8], std::vector<uint8_t> data, uint32_t length,
                       uint32_t timeout, TransferCallback callback) override {
    // The first number logged is the setup packet's first byte, which holds direction, type and
    // recipient.
    Say("control " + std::to_string(setup[0]) + " " + std::to_string(length));
    // Answers with `length` bytes of filler and reports all of `data` as written, so one answer
    // suits both directions.
    std::move(callback).Run(UsbTransferStatus::kCompleted, std::vector<uint8_t>(length, 7),
                            static_cast<uint32_t>(data.size()));
  }
  void GenericTransfer(mojom::UsbTransferType type, uint8_t endpoint, std::vector<uint8_t> data,
                       uint32_t length, uint32_t timeout, TransferCallback callback) override {
    // One of the two sizes is 0 depending on direction, so the sum is the transfer's size. An
    // inbound transfer of 64 bytes on endpoint 1 logs "transfer 129 64".
    Say("transfer " + std::to_string(endpoint) + " " + std::to_string(length + data.size()));
    std::move(callback).Run(UsbTransferStatus::kCompleted, std::vector<uint8_t>(length, 7),
                            static_cast<uint32_t>(data.size()));
  }

  void IsochronousTransfer(uint8_t endpoint, std::vector<uint8_t> data,
                           std::vector<uint32_t> packet_lengths, uint32_t timeout,
                           IsochronousCallback callback) override {
    uint32_t total = 0;
    for (uint32_t length : packet_lengths) total += length;
    // Logs the address, packet count, summed lengths and data size: two inbound packets of 8 bytes
    // on endpoint 4 give "iso 132 2x16 0".
    Say("iso " + std::to_string(endpoint) + " " + std::to_string(packet_lengths.size()) + "x" +
        std::to_string(total) + " " + std::to_string(data.size()));
    std::vector<mojom::UsbIsochronousPacketPtr> packets;
    for (uint32_t length : packet_lengths) {
      auto packet = std::make_unique<mojom::UsbIsochronousPacket>();
      packet->length = packet->transferred_length = length;
      packet->status = UsbTransferStatus::kCompleted;
      packets.push_back(std::move(packet));
    }
    // Empty `data` is taken to mean inbound, and only then are `total` bytes handed back.
    std::move(callback).Run(std::vector<uint8_t>(data.empty() ? total : 0, 7), std::move(packets));
  }

 private:
  // Returning true lets the setup methods log and succeed in one expression. A false answer in
  // these tests therefore comes from UsbDeviceImpl's own checks.
  bool Say(const std::string& what) {
    log_->push_back(what);
    return true;
  }
  std::vector<std::string>* log_;
};

// The packet size of 64 is only filler, as UsbDeviceImpl does not check lengths against it.
mojom::UsbEndpointInfoPtr Endpoint(uint8_t number, bool in, mojom::UsbTransferType type) {
  auto e = std::make_unique<mojom::UsbEndpointInfo>();
  e->endpoint_number = number;
  e->direction = in ? mojom::UsbTransferDirection::kInbound : mojom::UsbTransferDirection::kOutbound;
  e->type = type;
  e->packet_size = 64;
  return e;
}

// Comes without endpoints; Board adds them to the settings that need some.
mojom::UsbAlternateInterfaceInfoPtr Alternate(uint8_t setting, uint8_t class_code) {
  auto a = std::make_unique<mojom::UsbAlternateInterfaceInfo>();
  a->alternate_setting = setting;
  a->class_code = class_code;
  return a;
}

// Configuration 1: interface 0 (vendor; bulk 1 out and in, and in its
// alternate 1 an interrupt 2 in), interface 1 (HID only), interface 2
// (HID, or vendor in its alternate 1), interface 3 (an isochronous 4 in).
mojom::UsbDeviceInfoPtr Board() {
  auto device = std::make_unique<mojom::UsbDeviceInfo>();
  device->guid = "board";
  device->active_configuration = 1;
  auto c = std::make_unique<mojom::UsbConfigurationInfo>();
  c->configuration_value = 1;
  // Works on `c` by reference, so all interfaces must be added before `c` is moved into the device
  // below.
  auto add = [&](uint8_t number, std::vector<mojom::UsbAlternateInterfaceInfoPtr> alternates) {
    auto i = std::make_unique<mojom::UsbInterfaceInfo>();
    i->interface_number = number;
    i->alternates = std::move(alternates);
    c->interfaces.push_back(std::move(i));
  };
  std::vector<mojom::UsbAlternateInterfaceInfoPtr> vendor;
  vendor.push_back(Alternate(0, 0xFF));
  vendor[0]->endpoints.push_back(Endpoint(1, false, mojom::UsbTransferType::kBulk));
  vendor[0]->endpoints.push_back(Endpoint(1, true, mojom::UsbTransferType::kBulk));
  vendor.push_back(Alternate(1, 0xFF));
  vendor[1]->endpoints.push_back(Endpoint(2, true, mojom::UsbTransferType::kInterrupt));
  add(0, std::move(vendor));
  std::vector<mojom::UsbAlternateInterfaceInfoPtr> hid;
  hid.push_back(Alternate(0, 0x03));
  add(1, std::move(hid));
  std::vector<mojom::UsbAlternateInterfaceInfoPtr> mixed;
  // The blocked class is in one setting only, which makes this the case where an interface with a
  // protected class may still be claimed.
  mixed.push_back(Alternate(0, 0x03));
  mixed.push_back(Alternate(1, 0xFF));
  add(2, std::move(mixed));
  std::vector<mojom::UsbAlternateInterfaceInfoPtr> iso;
  iso.push_back(Alternate(0, 0xFF));
  iso[0]->endpoints.push_back(Endpoint(4, true, mojom::UsbTransferType::kIsochronous));
  add(3, std::move(iso));
  device->configurations.push_back(std::move(c));
  // Has no interfaces, so after a switch to it every claim fails.
  auto second = std::make_unique<mojom::UsbConfigurationInfo>();
  second->configuration_value = 2;
  device->configurations.push_back(std::move(second));
  return device;
}

// Gives each test a fresh closed device on the recording backend, with short helpers that turn
// callback answers into return values. The helpers bind addresses of their own locals, which works
// because every answer here comes before the call returns.
class UsbDeviceImplTest : public testing::Test {
 protected:
  // Declared before device_ so that it is destroyed after it: the device's destructor may still
  // log releases and a close.
  std::vector<std::string> log_;
  // Class 0x03 is the only blocked one, so interface 1 is protected and interface 2 is only partly
  // so.
  UsbDeviceImpl device_{Board(), {0x03}, std::make_unique<RecordingBackend>(&log_)};

  // "refused" stands for every result but kOk, including the answer that the device is already
  // open.
  std::string Open() {
    std::string result;
    device_.Open(base::BindOnce(
        [](std::string* out, mojom::UsbOpenDeviceResult r) {
          *out = r == mojom::UsbOpenDeviceResult::kOk ? "ok" : "refused";
        },
        &result));
    return result;
  }
  // Keeps a protected class apart from other failures, because the two are decided by different
  // checks.
  std::string Claim(uint8_t number) {
    std::string result;
    device_.ClaimInterface(number, base::BindOnce(
                                       [](std::string* out, mojom::UsbClaimInterfaceResult r) {
                                         *out = r == mojom::UsbClaimInterfaceResult::kSuccess ? "ok"
                                                : r == mojom::UsbClaimInterfaceResult::kProtectedClass
                                                    ? "protected"
                                                    : "failed";
                                       },
                                       &result));
    return result;
  }
  // A refusal and an accepted transfer both answer, so the status tells them apart; the data is
  // ignored.
  bool In(uint8_t endpoint, uint32_t length) {
    bool ok = false;
    device_.GenericTransferIn(endpoint, length, 0,
                              base::BindOnce(
                                  [](bool* ok, UsbTransferStatus s, const std::vector<uint8_t>&) {
                                    *ok = s == UsbTransferStatus::kCompleted;
                                  },
                                  &ok));
    return ok;
  }
  // The bytes sent are all 1; only their number matters to the checks and the log.
  bool Out(uint8_t endpoint, size_t size) {
    bool ok = false;
    device_.GenericTransferOut(
        endpoint, std::vector<uint8_t>(size, 1), 0,
        base::BindOnce([](bool* ok, UsbTransferStatus s, uint32_t) { *ok = s == UsbTransferStatus::kCompleted; },
                       &ok));
    return ok;
  }
  // Inside the fixture this hides the free function of the same name that builds a setting.
  bool Alternate(uint8_t number, uint8_t setting) {
    bool ok = false;
    device_.SetInterfaceAlternateSetting(number, setting,
                                         base::BindOnce([](bool* out, bool r) { *out = r; }, &ok));
    return ok;
  }
  bool Configure(uint8_t value) {
    bool ok = false;
    device_.SetConfiguration(value, base::BindOnce([](bool* out, bool r) { *out = r; }, &ok));
    return ok;
  }
};

TEST_F(UsbDeviceImplTest, NothingReachesAClosedDevice) {
  EXPECT_EQ("failed", Claim(0));
  EXPECT_FALSE(Out(1, 4));
  // Refused although 1 is already the active configuration: being open is checked before the
  // shortcut for an unchanged value.
  EXPECT_FALSE(Configure(1));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ("ok", Open());
  // The second attempt is answered from opened_, which is why "open" is in the log just once.
  EXPECT_EQ("refused", Open());
  EXPECT_EQ(std::vector<std::string>({"open"}), log_);
}

// Walks one device through claims and a change of alternate setting. The order matters, as each
// expectation rests on the claims and the setting made before it.
TEST_F(UsbDeviceImplTest, InterfacesOfProtectedClassesAndEndpointsOfClaimedOnes) {
  ASSERT_EQ("ok", Open());
  // Drops the "open" entry so that the later comparisons cover only the calls under test.
  log_.clear();
  // Not there, protected in every setting, claimed twice: refused here.
  EXPECT_EQ("failed", Claim(9));
  EXPECT_EQ("protected", Claim(1));
  EXPECT_FALSE(Out(1, 4)) << "endpoint of an unclaimed interface";
  EXPECT_TRUE(log_.empty());
  // One setting of another class makes the interface claimable.
  EXPECT_EQ("ok", Claim(2));
  EXPECT_EQ("ok", Claim(0));
  // Refused from claimed_, so "claim 0" appears once in the log.
  EXPECT_EQ("failed", Claim(0));
  EXPECT_TRUE(Out(1, 4));
  EXPECT_TRUE(In(1, 64));
  EXPECT_FALSE(In(2, 8)) << "endpoint of the alternate setting not selected";
  // One byte over the limit is refused before the backend could allocate anything for it.
  EXPECT_FALSE(In(1, 16 * 1024 * 1024 + 1)) << "longer than any transfer";
  // Interface 0 has settings 0 and 1 only. The refusal must leave setting 0 in force and log
  // nothing.
  EXPECT_FALSE(Alternate(0, 5));
  // From here endpoint 2 is reachable and endpoint 1 is not, since both lookups follow the
  // recorded setting.
  EXPECT_TRUE(Alternate(0, 1));
  EXPECT_TRUE(In(2, 8));
  EXPECT_FALSE(In(1, 64)) << "endpoint of the setting left";
  EXPECT_EQ("ok", Claim(3));
  EXPECT_FALSE(In(4, 8)) << "isochronous endpoints take no bulk transfers";
  // Inbound addresses carry 0x80, so endpoint 1 shows as 129 and endpoint 2 as 130. None of the
  // refused calls is in the list.
  EXPECT_EQ(std::vector<std::string>({"claim 2", "claim 0", "transfer 1 4", "transfer 129 64",
                                      "alternate 0 1", "transfer 130 8", "claim 3"}),
            log_);
}

TEST_F(UsbDeviceImplTest, ConfigurationsAndClosing) {
  ASSERT_EQ("ok", Open());
  // The configuration the device has is not set again; an unknown one is
  // refused.
  EXPECT_TRUE(Configure(1));
  // No configuration has the value 7, so the backend is not asked.
  EXPECT_FALSE(Configure(7));
  ASSERT_EQ("ok", Claim(0));
  EXPECT_FALSE(Configure(2)) << "a change under claimed interfaces";
  bool released = false;
  device_.ReleaseInterface(0, base::BindOnce([](bool* out, bool r) { *out = r; }, &released));
  EXPECT_TRUE(released);
  // Allowed again because the release emptied the claims.
  EXPECT_TRUE(Configure(2));
  EXPECT_EQ("failed", Claim(0)) << "configuration 2 has no interfaces";
  EXPECT_TRUE(Configure(1));
  ASSERT_EQ("ok", Claim(0));
  // Interface 0 is still claimed here, so closing has to release it first; the log below ends with
  // "release 0" and then "close".
  device_.Close(base::DoNothing());
  EXPECT_FALSE(Out(1, 4));
  // The first Configure(1) succeeded without a "config 1" entry; the one listed is the switch back
  // from configuration 2.
  EXPECT_EQ(std::vector<std::string>({"open", "claim 0", "release 0", "config 2", "config 1",
                                      "claim 0", "release 0", "close"}),
            log_);
}

TEST_F(UsbDeviceImplTest, ControlTransfersToInterfacesAndEndpointsNeedThemClaimed) {
  ASSERT_EQ("ok", Open());
  // Sends an inbound vendor request for 4 bytes and wants both a completed status and all 4 bytes
  // back, so it also covers the adapter that forwards the data.
  auto control = [&](mojom::UsbControlTransferRecipient recipient, uint16_t index) {
    auto params = std::make_unique<mojom::UsbControlTransferParams>();
    params->type = mojom::UsbControlTransferType::kVendor;
    params->recipient = recipient;
    params->request = 1;
    params->index = index;
    bool ok = false;
    device_.ControlTransferIn(
        std::move(params), 4, 0,
        base::BindOnce([](bool* ok, UsbTransferStatus s, const std::vector<uint8_t>& data) {
          *ok = s == UsbTransferStatus::kCompleted && data.size() == 4;
        }, &ok));
    return ok;
  };
  // A request to the device itself needs no claim.
  EXPECT_TRUE(control(mojom::UsbControlTransferRecipient::kDevice, 0));
  EXPECT_FALSE(control(mojom::UsbControlTransferRecipient::kInterface, 0));
  EXPECT_FALSE(control(mojom::UsbControlTransferRecipient::kEndpoint, 0x81));
  ASSERT_EQ("ok", Claim(0));
  // The same two requests as before the claim now pass, so the claim alone makes the difference.
  EXPECT_TRUE(control(mojom::UsbControlTransferRecipient::kInterface, 0));
  EXPECT_TRUE(control(mojom::UsbControlTransferRecipient::kEndpoint, 0x81));
  // The parts combine to 0x83, inbound endpoint 3, which no interface of the board has.
  EXPECT_FALSE(control(mojom::UsbControlTransferRecipient::kEndpoint, 0x01 | 0x80 | 0x02));
}

// Isochronous transfers go to isochronous endpoints only, with packets
// that fit a transfer and, outbound, data as long as the packets.
TEST_F(UsbDeviceImplTest, IsochronousPacketsOnIsochronousEndpoints) {
  ASSERT_EQ("ok", Open());
  ASSERT_EQ("ok", Claim(0));
  ASSERT_EQ("ok", Claim(3));
  // Leaves only isochronous calls to be compared at the end.
  log_.clear();
  // Joins the data size and each packet's outcome in one string, so that an expectation also
  // checks how many packets came back.
  auto in = [&](uint8_t endpoint, std::vector<uint32_t> lengths) {
    std::string result;
    device_.IsochronousTransferIn(
        endpoint, lengths, 0,
        base::BindOnce(
            [](std::string* out, const std::vector<uint8_t>& data,
               std::vector<mojom::UsbIsochronousPacketPtr> packets) {
              *out = std::to_string(data.size()) + " bytes";
              for (const auto& p : packets)
                *out += p->status == UsbTransferStatus::kCompleted ? " ok" : " failed";
            },
            &result));
    return result;
  };
  // Takes the data size apart from the packet lengths so that the two can disagree.
  auto out = [&](uint8_t endpoint, size_t size, std::vector<uint32_t> lengths) {
    std::string result;
    device_.IsochronousTransferOut(
        endpoint, std::vector<uint8_t>(size, 1), lengths, 0,
        base::BindOnce(
            [](std::string* out, std::vector<mojom::UsbIsochronousPacketPtr> packets) {
              for (const auto& p : packets)
                *out += p->status == UsbTransferStatus::kCompleted ? "ok " : "failed ";
            },
            &result));
    return result;
  };
  // Two packets of 8 bytes add up to the 16 bytes returned.
  EXPECT_EQ("16 bytes ok ok", in(4, {8, 8}));
  EXPECT_EQ("0 bytes failed", in(1, {8})) << "a bulk endpoint";
  EXPECT_EQ("0 bytes", in(4, {})) << "no packets";
  // The sum is 16 MiB + 1, just over the limit, and both packets are reported as failed, not only
  // the one that goes over.
  EXPECT_EQ("0 bytes failed failed", in(4, {16 * 1024 * 1024, 1})) << "more than a transfer carries";
  EXPECT_EQ("failed ", out(4, 8, {8})) << "endpoint 4 has no outbound direction";
  EXPECT_EQ("failed ", out(1, 4, {8})) << "a bulk endpoint, and data shorter than the packets";
  // One entry for all the calls above: 132 is 0x80 | 4, and the refused transfers never reached
  // the backend.
  EXPECT_EQ(std::vector<std::string>({"iso 132 2x16 0"}), log_);
}

// Needs no device, as MakeSetup is static and works from its arguments alone.
TEST(UsbSetupPacketTest, FieldsInTheirPlaces) {
  mojom::UsbControlTransferParams params;
  params.type = mojom::UsbControlTransferType::kClass;
  params.recipient = mojom::UsbControlTransferRecipient::kInterface;
  params.request = 0x09;
  params.value = 0x0302;
  params.index = 0x0001;
  uint8_t setup[8];
  UsbDeviceImpl::MakeSetup(false, params, 0x0140, setup);
  // 0x21 is outbound, class and interface. The rest are the request and then three fields low byte
  // first, so length 0x0140 ends the packet as 0x40, 0x01.
  EXPECT_EQ(std::vector<uint8_t>({0x21, 0x09, 0x02, 0x03, 0x01, 0x00, 0x40, 0x01}),
            std::vector<uint8_t>(setup, setup + 8));
  params.type = mojom::UsbControlTransferType::kVendor;
  params.recipient = mojom::UsbControlTransferRecipient::kDevice;
  UsbDeviceImpl::MakeSetup(true, params, 4, setup);
  // Inbound 0x80 and vendor 2 << 5 = 0x40 make 0xC0, with 0 for the device as recipient.
  EXPECT_EQ(0xC0, setup[0]);
}

}  // namespace
}  // namespace device
