/*
 * Drives a chooser without a page object through adapter, discovery and device reports and
 * compares its answers, then checks how the Bluetooth delegate describes a pairing and reads the
 * response to it. With null web contents Emit() returns false before it touches V8, so the chooser
 * falls through to its default answer and no JavaScript environment is needed. Each answer is
 * recorded before the reporting call returns. The order of reports matters, because the chooser
 * remembers that the adapter came on, that discovery was idle and that a refresh is under way.
 */
#include "shell/browser/lib/bluetooth_chooser.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "gtest/gtest.h"
#include "shell/browser/bluetooth/kestrune_bluetooth_delegate.h"

namespace kestrune {
namespace {

using Event = content::BluetoothChooser::Event;
using Presence = content::BluetoothChooser::AdapterPresence;
using Discovery = content::BluetoothChooser::DiscoveryState;
using Answer = std::pair<Event, std::string>;

// A chooser of a page without a JavaScript object: it decides by itself,
// and every answer it gives is recorded.
struct Recorder {
  // Declared before `chooser`, whose handler keeps a pointer to it: it must exist first and be
  // destroyed last.
  std::vector<Answer> answers;
  BluetoothChooser chooser{nullptr,
                           base::BindRepeating(
                               [](std::vector<Answer>* answers, Event event,
                                  const std::string& id) { answers->emplace_back(event, id); },
                               &answers)};
};

// A missing or unusable adapter ends the request at once with an empty id, while an adapter that
// is on only arms the rescan rule and answers nothing.
TEST(BluetoothChooserTest, AdapterAndDiscoveryFailuresCancel) {
  // The second value is the expected answer; nullopt stands for no answer at all.
  const std::pair<Presence, std::optional<Event>> presences[] = {
      {Presence::kAbsent, Event::kCancelled},
      {Presence::kPoweredOff, Event::kCancelled},
      {Presence::kUnauthorized, Event::kCancelled},
      {Presence::kPoweredOn, std::nullopt},
  };
  for (const auto& [presence, expected] : presences) {
    // A new chooser for each row, so that answers and remembered state do not carry over.
    Recorder r;
    r.chooser.SetAdapterPresence(presence);
    if (expected)
      EXPECT_EQ(r.answers, std::vector<Answer>({{*expected, ""}})) << static_cast<int>(presence);
    else
      EXPECT_TRUE(r.answers.empty());
  }
  Recorder failed;
  // This state returns before the event is emitted and before the default choice, so there is one
  // cancel and not two.
  failed.chooser.ShowDiscoveryState(Discovery::kFailedToStart);
  EXPECT_EQ(failed.answers, std::vector<Answer>({{Event::kCancelled, ""}}));
}

TEST(BluetoothChooserTest, WithoutHandlerTheFirstDeviceFoundIsChosen) {
  Recorder r;
  r.chooser.SetAdapterPresence(Presence::kPoweredOn);
  // Adapter on sets rescan_, but was_idle_ is still false, so refreshing_ stays false and the
  // device below is taken.
  r.chooser.ShowDiscoveryState(Discovery::kDiscovering);
  // The first scan after the adapter came on is no rescan: its devices count.
  r.chooser.AddOrUpdateDevice("BB", false, u"second", false, false, 0);
  EXPECT_EQ(r.answers, std::vector<Answer>({{Event::kSelected, "BB"}}));
  // A known id without a new name changes nothing.
  r.chooser.AddOrUpdateDevice("BB", false, u"other", false, false, 0);
  // The chooser returns before emitting when the id is known and the flag is false, so neither the
  // name nor the answers change.
  EXPECT_EQ(r.answers.size(), 1u);
  EXPECT_EQ(r.chooser.devices().at("BB"), u"second");
  // With the flag the name is replaced and offered again.
  r.chooser.AddOrUpdateDevice("BB", true, u"renamed", false, false, 0);
  EXPECT_EQ(r.chooser.devices().at("BB"), u"renamed");
  EXPECT_EQ(r.answers.size(), 2u);
  // Added last, yet it sorts before "BB" in the map, and the idle default takes the map's first
  // key.
  r.chooser.AddOrUpdateDevice("AA", false, u"first", false, false, 0);
  // Idle with devices: the smallest id.
  r.chooser.ShowDiscoveryState(Discovery::kIdle);
  EXPECT_EQ(r.answers.back(), Answer(Event::kSelected, "AA"));
}

TEST(BluetoothChooserTest, IdleWithoutDevicesCancels) {
  Recorder r;
  r.chooser.SetAdapterPresence(Presence::kPoweredOn);
  r.chooser.ShowDiscoveryState(Discovery::kDiscovering);
  // While discovery runs an empty list is no reason to cancel; only going idle makes the default
  // decision.
  EXPECT_TRUE(r.answers.empty());
  r.chooser.ShowDiscoveryState(Discovery::kIdle);
  EXPECT_EQ(r.answers, std::vector<Answer>({{Event::kCancelled, ""}}));
}

TEST(BluetoothChooserTest, ARescanIgnoresDevicesUntilItEnds) {
  Recorder r;
  r.chooser.SetAdapterPresence(Presence::kPoweredOn);
  r.chooser.ShowDiscoveryState(Discovery::kDiscovering);
  r.chooser.ShowDiscoveryState(Discovery::kIdle);
  // Drops the cancel that going idle without devices gave, so that the last check sees only what
  // follows the rescan.
  r.answers.clear();
  // rescan_ and was_idle_ are now both true and refreshing_ is false, so this report starts a
  // refresh, and the device after it is dropped without an answer.
  r.chooser.ShowDiscoveryState(Discovery::kDiscovering);
  r.chooser.AddOrUpdateDevice("AA", false, u"ignored", false, false, 0);
  EXPECT_TRUE(r.chooser.devices().empty());
  // A further discovering report ends the refresh.
  r.chooser.ShowDiscoveryState(Discovery::kDiscovering);
  r.chooser.AddOrUpdateDevice("AA", false, u"taken", false, false, 0);
  EXPECT_EQ(r.chooser.devices().at("AA"), u"taken");
  EXPECT_EQ(r.answers, std::vector<Answer>({{Event::kSelected, "AA"}}));
}

// Both delegate functions are called statically with plain values, so no pairing prompt or device
// is involved.
TEST(BluetoothDelegateTest, PairingDetailsAndResponses) {
  using Kind = content::BluetoothDelegate::PairingKind;
  // Only three kinds have a name of their own; the other two listed here are reported as
  // "unknown".
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::kConfirmOnly, "confirm"},
      {Kind::kConfirmPinMatch, "confirmPin"},
      {Kind::kProvidePin, "providePin"},
      {Kind::kProvidePasskey, "unknown"},
      {Kind::kDisplayPin, "unknown"},
  };
  for (const auto& [kind, name] : kinds) {
    base::Value::Dict details =
        KestruneBluetoothDelegate::PairingDetails(u"AA:BB", kind, std::nullopt);
    EXPECT_EQ(*details.FindString("pairingKind"), name);
    EXPECT_EQ(*details.FindString("deviceId"), "AA:BB");
    // Without a pin the key is absent, not present with an empty value.
    EXPECT_FALSE(details.Find("pin"));
  }
  // The pin travels as text: as a number, "012345" would lose its leading zero.
  EXPECT_EQ(*KestruneBluetoothDelegate::PairingDetails(u"AA", Kind::kConfirmPinMatch,
                                                       std::u16string(u"012345"))
                 .FindString("pin"),
            "012345");

  using Status = content::BluetoothDelegate::PairPromptStatus;
  struct Case {
    const char* json_confirmed;  // "true", "false", "1" or "" (absent)
    const char* pin;             // null: absent
    Status status;
    std::optional<std::string> result_pin;
  };
  // Only a boolean true confirms: false, an absent key and the integer 1 all cancel. The pin is
  // handled apart from that, trimmed at both ends and returned even with a cancel, so "  9999 "
  // without a confirmation gives kCancelled and "9999".
  const Case cases[] = {
      {"true", " \t1234\n", Status::kSuccess, "1234"},
      {"true", nullptr, Status::kSuccess, std::nullopt},
      {"false", "1234", Status::kCancelled, "1234"},
      {"", "  9999 ", Status::kCancelled, "9999"},
      {"1", nullptr, Status::kCancelled, std::nullopt},
  };
  for (const Case& c : cases) {
    base::Value::Dict response;
    // At most one of these three matches; the empty string matches none and leaves the key out.
    if (std::string(c.json_confirmed) == "true") response.Set("confirmed", true);
    if (std::string(c.json_confirmed) == "false") response.Set("confirmed", false);
    if (std::string(c.json_confirmed) == "1") response.Set("confirmed", 1);
    if (c.pin) response.Set("pin", c.pin);
    const auto result = KestruneBluetoothDelegate::ResultOf(response);
    EXPECT_EQ(result.result_code, c.status) << c.json_confirmed;
    EXPECT_EQ(result.pin, c.result_pin) << c.json_confirmed;
  }
}

}  // namespace
}  // namespace kestrune
