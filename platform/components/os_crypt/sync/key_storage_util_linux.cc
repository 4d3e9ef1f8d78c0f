/*
 * Chooses the key store to use on Linux. SelectBackend lets the first rule that applies decide: a
 * named store, then the use_backend flag, then the desktop. GetBackendUse looks on disk for the
 * file that forbids key stores. Neither keeps state between calls.
 */
#include "components/os_crypt/sync/key_storage_util_linux.h"

#include "base/files/file_util.h"

namespace os_crypt {

SelectedLinuxBackend SelectBackend(const std::string& type,
                                   bool use_backend,
                                   base::nix::DesktopEnvironment desktop_env) {
  // A store named on the command line wins over everything else.
  if (type == "basic")
    return SelectedLinuxBackend::BASIC_TEXT;
  if (type == "gnome-libsecret")
    return SelectedLinuxBackend::GNOME_LIBSECRET;
  if (type == "kwallet")
    return SelectedLinuxBackend::KWALLET;
  if (type == "kwallet5")
    return SelectedLinuxBackend::KWALLET5;
  if (type == "kwallet6")
    return SelectedLinuxBackend::KWALLET6;

  // An empty or unknown type gets this far. "KWallet" with a capital K matches none of the names
  // above and counts as no store named.
  if (!use_backend)
    return SelectedLinuxBackend::BASIC_TEXT;

  switch (desktop_env) {
    case base::nix::DESKTOP_ENVIRONMENT_KDE4:
      return SelectedLinuxBackend::KWALLET;
    case base::nix::DESKTOP_ENVIRONMENT_KDE5:
      return SelectedLinuxBackend::KWALLET5;
    case base::nix::DESKTOP_ENVIRONMENT_KDE6:
      return SelectedLinuxBackend::KWALLET6;
    case base::nix::DESKTOP_ENVIRONMENT_CINNAMON:
    case base::nix::DESKTOP_ENVIRONMENT_DEEPIN:
    case base::nix::DESKTOP_ENVIRONMENT_GNOME:
    case base::nix::DESKTOP_ENVIRONMENT_PANTHEON:
    case base::nix::DESKTOP_ENVIRONMENT_UKUI:
    case base::nix::DESKTOP_ENVIRONMENT_UNITY:
    case base::nix::DESKTOP_ENVIRONMENT_XFCE:
      return SelectedLinuxBackend::GNOME_LIBSECRET;
    // KDE 3 has no KWallet on D-Bus; the others have no store of their own.
    case base::nix::DESKTOP_ENVIRONMENT_KDE3:
    case base::nix::DESKTOP_ENVIRONMENT_LXQT:
    case base::nix::DESKTOP_ENVIRONMENT_OTHER:
      return SelectedLinuxBackend::BASIC_TEXT;
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler can
  // warn about an enumerator that is not handled.
  return SelectedLinuxBackend::BASIC_TEXT;
}

// An empty file is enough, since its contents are not read.
bool GetBackendUse(const base::FilePath& user_data_dir) {
  return !base::PathExists(user_data_dir.Append(kDisableLocalEncryptionFileName));
}

}  // namespace os_crypt
