/*
 * Checks the choice of key store with a table of inputs and expected stores, and the disabling
 * file with a real temporary directory. The table needs no files, because SelectBackend works from
 * its arguments alone.
 */
#include "components/os_crypt/sync/key_storage_util_linux.h"

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace os_crypt {
namespace {

using base::nix::DesktopEnvironment;

// Several rows set the rules against each other. "gnome-libsecret" wins although use_backend is
// false and the desktop is KDE 5, and "basic" wins on GNOME. With an empty type and use_backend
// false, GNOME still gets the basic store.
TEST(KeyStorageUtilLinuxTest, SelectBackend) {
  struct Case {
    const char* type;
    bool use_backend;
    DesktopEnvironment desktop;
    SelectedLinuxBackend expected;
  } cases[] = {
      // A store named on the command line wins over the desktop and over
      // the stored choice.
      {"basic", true, base::nix::DESKTOP_ENVIRONMENT_GNOME,
       SelectedLinuxBackend::BASIC_TEXT},
      {"gnome-libsecret", false, base::nix::DESKTOP_ENVIRONMENT_KDE5,
       SelectedLinuxBackend::GNOME_LIBSECRET},
      {"kwallet", true, base::nix::DESKTOP_ENVIRONMENT_GNOME,
       SelectedLinuxBackend::KWALLET},
      {"kwallet5", true, base::nix::DESKTOP_ENVIRONMENT_OTHER,
       SelectedLinuxBackend::KWALLET5},
      {"kwallet6", true, base::nix::DESKTOP_ENVIRONMENT_OTHER,
       SelectedLinuxBackend::KWALLET6},
      // A store may not be used: the basic one, whatever the desktop.
      {"", false, base::nix::DESKTOP_ENVIRONMENT_GNOME,
       SelectedLinuxBackend::BASIC_TEXT},
      // The desktop's own; names are exact ("KWallet" is no store name).
      {"KWallet", true, base::nix::DESKTOP_ENVIRONMENT_KDE4,
       SelectedLinuxBackend::KWALLET},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_KDE5,
       SelectedLinuxBackend::KWALLET5},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_KDE6,
       SelectedLinuxBackend::KWALLET6},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_XFCE,
       SelectedLinuxBackend::GNOME_LIBSECRET},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_UNITY,
       SelectedLinuxBackend::GNOME_LIBSECRET},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_KDE3,
       SelectedLinuxBackend::BASIC_TEXT},
      {"", true, base::nix::DESKTOP_ENVIRONMENT_OTHER,
       SelectedLinuxBackend::BASIC_TEXT},
  };
  for (const Case& c : cases) {
    // The rows share one expectation, so the trace names the failing one by its three inputs.
    SCOPED_TRACE(testing::Message() << "'" << c.type << "' " << c.use_backend
                                    << " " << c.desktop);
    EXPECT_EQ(c.expected, SelectBackend(c.type, c.use_backend, c.desktop));
  }
}

TEST(KeyStorageUtilLinuxTest, TheDisableFileTurnsTheStoresOff) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  // A fresh directory holds no such file, so the stores are allowed. This also shows that the
  // later false comes from the file.
  EXPECT_TRUE(GetBackendUse(dir.GetPath()));
  // Written empty on purpose: the name alone has to turn the stores off.
  ASSERT_TRUE(base::WriteFile(
      dir.GetPath().Append(kDisableLocalEncryptionFileName), ""));
  EXPECT_FALSE(GetBackendUse(dir.GetPath()));
}

}  // namespace
}  // namespace os_crypt
