/*
 * Tests the three static helpers of the service, which need neither a frame nor an adapter: the
 * UUID check, the filter match and the translation of BlueZ flags. Devices and options are built
 * by hand and passed straight in.
 */
#include "content/browser/bluetooth/web_bluetooth_service_impl.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace content {
namespace {

// The 16-bit numbers 180d and 180f written out in the Bluetooth base UUID, the full form the
// service expects.
constexpr char kHeartRate[] = "0000180d-0000-1000-8000-00805f9b34fb";
constexpr char kBattery[] = "0000180f-0000-1000-8000-00805f9b34fb";

// A nullopt name or prefix, like an empty service list, leaves that condition out of the filter.
blink::mojom::WebBluetoothLeScanFilterPtr Filter(std::vector<std::string> services,
                                                 std::optional<std::string> name,
                                                 std::optional<std::string> prefix) {
  auto filter = std::make_unique<blink::mojom::WebBluetoothLeScanFilter>();
  filter->services = std::move(services);
  filter->name = std::move(name);
  filter->name_prefix = std::move(prefix);
  return filter;
}

TEST(WebBluetoothServiceImplTest, CanonicalUuids) {
  EXPECT_TRUE(WebBluetoothServiceImpl::IsCanonicalUuid(kHeartRate));
  // The near misses each break one rule: upper-case digits, 35 characters instead of 36, a digit
  // where the first hyphen belongs, and a letter that is not hexadecimal. The alias heart_rate is
  // refused too, so it has to be resolved to a UUID beforehand.
  for (const char* bad : {"", "0000180D-0000-1000-8000-00805F9B34FB",
                          "0000180d-0000-1000-8000-00805f9b34f", "0000180d00000-1000-8000-00805f9b34fb",
                          "0000180g-0000-1000-8000-00805f9b34fb", "heart_rate"})
    EXPECT_FALSE(WebBluetoothServiceImpl::IsCanonicalUuid(bad)) << bad;
}

// Conditions within one filter must all hold, while one matching filter out of several is enough.
TEST(WebBluetoothServiceImplTest, FiltersMatchEveryConditionOfOneFilter) {
  device::BluetoothDeviceState pulse;
  pulse.address = "AA";
  pulse.name = "Pulse Band";
  pulse.uuids = {kHeartRate};
  device::BluetoothDeviceState unnamed;
  unnamed.address = "BB";
  unnamed.uuids = {kHeartRate, kBattery};

  // Each filter is written as {services, {name, prefix}}, with nullptr for a name or prefix that
  // is not asked for.
  struct Case {
    const char* what;
    std::vector<std::pair<std::vector<std::string>, std::pair<const char*, const char*>>> filters;
    bool pulse;
    bool unnamed;
  };
  // In "either filter", the named device fails the battery filter but its name starts with "Pu",
  // and the unnamed one has no such name but offers the battery service, so both pass.
  const Case cases[] = {
      {"service", {{{kHeartRate}, {nullptr, nullptr}}}, true, true},
      {"all services", {{{kHeartRate, kBattery}, {nullptr, nullptr}}}, false, true},
      {"name", {{{}, {"Pulse Band", nullptr}}}, true, false},
      {"name is whole", {{{}, {"Pulse", nullptr}}}, false, false},
      {"prefix", {{{}, {nullptr, "Pulse"}}}, true, false},
      {"service and prefix", {{{kBattery}, {nullptr, "Pulse"}}}, false, false},
      {"either filter", {{{kBattery}, {nullptr, nullptr}}, {{}, {nullptr, "Pu"}}}, true, true},
  };
  // Building a std::string from a null pointer is undefined, so null has to become nullopt first.
  auto optional = [](const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  };
  for (const Case& c : cases) {
    blink::mojom::WebBluetoothRequestDeviceOptions options;
    for (const auto& [services, names] : c.filters)
      options.filters.push_back(Filter(services, optional(names.first), optional(names.second)));
    EXPECT_EQ(WebBluetoothServiceImpl::Matches(options, pulse), c.pulse) << c.what;
    EXPECT_EQ(WebBluetoothServiceImpl::Matches(options, unnamed), c.unnamed) << c.what;
  }
  // With no filters listed, the match rests on accept_all_devices alone.
  blink::mojom::WebBluetoothRequestDeviceOptions all;
  all.accept_all_devices = true;
  EXPECT_TRUE(WebBluetoothServiceImpl::Matches(all, unnamed));
}

TEST(WebBluetoothServiceImplTest, PropertiesOfFlags) {
  EXPECT_EQ(WebBluetoothServiceImpl::PropertiesOf({}), 0u);
  EXPECT_EQ(WebBluetoothServiceImpl::PropertiesOf({"read", "notify"}), 2u | 16u);
  // The seven bits add up to 493; with the 18 of read and notify above they fill 511, so no two
  // flags share a bit.
  EXPECT_EQ(WebBluetoothServiceImpl::PropertiesOf(
                {"broadcast", "write-without-response", "write", "indicate",
                 "authenticated-signed-writes", "reliable-write", "writable-auxiliaries"}),
            1u | 4u | 8u | 32u | 64u | 128u | 256u);
  // BlueZ's security flags give no property of their own.
  EXPECT_EQ(WebBluetoothServiceImpl::PropertiesOf({"encrypt-read", "secure-write"}), 0u);
}

}  // namespace
}  // namespace content
