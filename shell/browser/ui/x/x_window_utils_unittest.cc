/*
 * Checks the X11 window requests on a real hidden window, reading the results back through a
 * separate probe, and checks the menu registrar watch by taking and dropping the registrar's name
 * on the session bus. Most effects arrive asynchronously, so the tests poll with RunUntil before
 * they judge. The registrar watch is shared by the whole process: RegistrarCheckTest resets it and
 * the environment variable before and after a test. The cases without a usable bus change the
 * process environment, so they run in death-test children and report through the exit code.
 */
#include "shell/browser/ui/x/x_window_utils.h"

#include <gio/gio.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

using views::test::RunUntil;

constexpr char kRegistrar[] = "com.canonical.AppMenu.Registrar";

TEST(X11WindowUtilsTest, WindowTypesAndExistence) {
  std::unique_ptr<NativeWindow> window = test::CreateHiddenWindow();
  const ui::XID xid = window->GetAcceleratedWidget();
  ASSERT_NE(xid, 0u);
  ui::test::X11Probe probe;

  // The requests go out with GDK's next flush, from its loop.
  auto type_is = [&](const std::string& atom) {
    // The property must hold exactly one atom, so a request that added to the old types instead of
    // replacing them would never satisfy this. The null check covers a read that yields no
    // property.
    return RunUntil([&] {
      auto types = probe.GetAtoms(xid, "_NET_WM_WINDOW_TYPE");
      return types && types->size() == 1 && (*types)[0] == atom;
    });
  };
  ASSERT_TRUE(SetX11WindowType(xid, "utility"));
  EXPECT_TRUE(type_is("_NET_WM_WINDOW_TYPE_UTILITY"));
  // Mixed case on purpose: "Dialog" must arrive as DIALOG, and it must displace the UTILITY type
  // set just before.
  ASSERT_TRUE(SetX11WindowType(xid, "Dialog"));
  EXPECT_TRUE(type_is("_NET_WM_WINDOW_TYPE_DIALOG"));

  EXPECT_TRUE(X11WindowExists(xid));
  EXPECT_FALSE(X11WindowExists(0x7ffffff0));
  // A hidden window is no window the window manager stacks.
  EXPECT_FALSE(IsX11WindowManaged(xid));
  window->Show();
  EXPECT_TRUE(RunUntil([&] { return IsX11WindowManaged(xid); }));

  // Requests about a window that went fail quietly instead of ending the
  // process.
  window->CloseImmediately();
  // The server learns of the close a little later, so wait for it. The outcome needs no check
  // here, since the next expectation fails if the window is still there.
  RunUntil([&] { return !probe.Exists(xid); });
  EXPECT_FALSE(X11WindowExists(xid));
  // The results are ignored because surviving the calls is what counts. The X11WindowExists()
  // after them waits for the server, so an error raised by either request comes in before the test
  // ends.
  SetX11WindowType(xid, "dialog");
  RestackX11WindowAbove(xid, 0);
  EXPECT_FALSE(X11WindowExists(xid));
}

// Owns (or gives up) a name on the session bus, on `bus`.
bool CallBus(GDBusConnection* bus, const char* method, const char* name) {
  if (!bus)
    return false;
  // A failed call gives a null reply, and its error is dropped because no GError is passed.
  // RequestName takes the name and a flags word, "(su)", while ReleaseName takes the name alone.
  // True means that the bus replied; the code inside the reply is not read.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus", method,
      std::string(method) == "RequestName" ? g_variant_new("(su)", name, 0u)
                                           : g_variant_new("(s)", name),
      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply)
    return false;
  g_variant_unref(reply);
  return true;
}

// Starts and ends with the variable unset and the watch forgotten, so the tests do not depend on
// their order.
class RegistrarCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    unsetenv("KESTRUNE_FORCE_WINDOW_MENU_BAR");
    ResetGlobalMenuRegistrarCheckForTesting();
    // A name lives as long as the connection that owns it.
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus_);
  }
  void TearDown() override {
    unsetenv("KESTRUNE_FORCE_WINDOW_MENU_BAR");
    ResetGlobalMenuRegistrarCheckForTesting();
    // TearDown() also runs after a failed assertion in SetUp(), when there may be no connection to
    // release.
    if (bus_)
      g_object_unref(bus_);
  }

  GDBusConnection* bus_ = nullptr;
};

// Counts the changes it is told of.
class CountingRegistrarObserver : public GlobalMenuRegistrarObserver {
 public:
  // Registration follows the object's lifetime, so the watch is not left with a pointer to a dead
  // observer.
  CountingRegistrarObserver() { AddGlobalMenuRegistrarObserver(this); }
  ~CountingRegistrarObserver() override {
    RemoveGlobalMenuRegistrarObserver(this);
  }
  int changes = 0;

 private:
  void OnGlobalMenuRegistrarChanged() override { ++changes; }
};

TEST_F(RegistrarCheckTest, TheRegistrarIsWatchedWithoutWaiting) {
  // Registered before the watch starts, so that the first answer is counted too: 1 when the name
  // is found, 2 when it is released, 3 when it is taken again.
  CountingRegistrarObserver observer;
  ASSERT_TRUE(CallBus(bus_, "RequestName", kRegistrar));
  // The first answer comes before the bus's: nobody waits for it.
  EXPECT_FALSE(GlobalMenuRegistrarPresent());
  ASSERT_TRUE(RunUntil([] { return GlobalMenuRegistrarCheckDone(); }));
  EXPECT_TRUE(GlobalMenuRegistrarPresent());
  EXPECT_EQ(observer.changes, 1);

  // Leaving and coming back are heard of, each once.
  ASSERT_TRUE(CallBus(bus_, "ReleaseName", kRegistrar));
  EXPECT_TRUE(RunUntil([] { return !GlobalMenuRegistrarPresent(); }));
  EXPECT_EQ(observer.changes, 2);
  ASSERT_TRUE(CallBus(bus_, "RequestName", kRegistrar));
  EXPECT_TRUE(RunUntil([] { return GlobalMenuRegistrarPresent(); }));
  EXPECT_EQ(observer.changes, 3);

  // The variable wins, even empty.
  setenv("KESTRUNE_FORCE_WINDOW_MENU_BAR", "", 1);
  // The name is still owned here and was reported present a moment ago, so only the variable can
  // turn the answer to false.
  EXPECT_FALSE(GlobalMenuRegistrarPresent());
  // Released by hand because GLib shares the session connection within the process: dropping our
  // reference need not close it, and the name could outlive this test.
  ASSERT_TRUE(CallBus(bus_, "ReleaseName", kRegistrar));
}

TEST_F(RegistrarCheckTest, NoRegistrarOnTheBus) {
  StartGlobalMenuRegistrarCheck();
  // Without this wait the next expectation would prove nothing, as the answer is also false before
  // the bus has replied.
  ASSERT_TRUE(RunUntil([] { return GlobalMenuRegistrarCheckDone(); }));
  EXPECT_FALSE(GlobalMenuRegistrarPresent());
}

// GLib falls back to a bus socket under XDG_RUNTIME_DIR when the address variable is unset, so
// both are made useless. The "threadsafe" style starts the child afresh, without a watch begun by
// an earlier test. The order in the && matters: the first call starts the check, the second asks
// whether it is already done.
TEST(RegistrarCheckDeathTest, NoSessionBusMeansNoneWithoutStartingOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
        unsetenv("KESTRUNE_FORCE_WINDOW_MENU_BAR");
        // Answered at once: nothing was asked.
        const bool answered =
            !GlobalMenuRegistrarPresent() && GlobalMenuRegistrarCheckDone();
        _exit(answered ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Here an address exists, so a connection is tried and its failure is learnt from the loop. The
// answer must be false before that, the check must still finish, and the answer must stay false.
TEST(RegistrarCheckDeathTest, ABusThatCannotBeReachedMeansNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        unsetenv("KESTRUNE_FORCE_WINDOW_MENU_BAR");
        const bool first = GlobalMenuRegistrarPresent();
        const bool done =
            RunUntil([] { return GlobalMenuRegistrarCheckDone(); });
        _exit(!first && done && !GlobalMenuRegistrarPresent() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrune
