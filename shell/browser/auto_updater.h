#ifndef SHELL_BROWSER_AUTO_UPDATER_H_
#define SHELL_BROWSER_AUTO_UPDATER_H_

#include <map>
#include <string>

#include "base/time/time.h"

namespace auto_updater {

// Hears what the updater back end does.
class Delegate {
 public:
  virtual void OnError(const std::string& message) {}
  virtual void OnError(const std::string& message,
                       int code,
                       const std::string& domain) {}
  virtual void OnCheckingForUpdate() {}
  virtual void OnUpdateAvailable() {}
  virtual void OnUpdateNotAvailable() {}
  virtual void OnUpdateDownloaded(const std::string& release_notes,
                                  const std::string& release_name,
                                  const base::Time& release_date,
                                  const std::string& update_url) {}

 protected:
  virtual ~Delegate() = default;
};

// The application updater back end. This platform has none: nothing is
// ever checked for, downloaded or installed, and the delegate is never
// called.
class AutoUpdater {
 public:
  using HeaderMap = std::map<std::string, std::string>;

  AutoUpdater() = delete;

  static Delegate* GetDelegate();
  // Null clears it.
  static void SetDelegate(Delegate* delegate);

  static std::string GetFeedURL();
  static void SetFeedURL(const std::string& url, const HeaderMap& headers);
  static void CheckForUpdates();
  static void QuitAndInstall();
};

}  // namespace auto_updater

#endif  // SHELL_BROWSER_AUTO_UPDATER_H_
