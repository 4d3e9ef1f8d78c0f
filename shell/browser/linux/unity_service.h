#ifndef SHELL_BROWSER_LINUX_UNITY_SERVICE_H_
#define SHELL_BROWSER_LINUX_UNITY_SERVICE_H_

#include <string>
#include <vector>

#include "base/nix/xdg_util.h"

// The count badge and progress bar of the application's entry in a
// launcher that speaks the Unity launcher API, through libunity loaded at
// run time on first use (the executable neither links it nor needs it).
// Only on Unity and KDE 4 or 5; anywhere else, or without the library, the
// operations do nothing and IsRunning() is false. UI thread only.
namespace unity {

// Whether a Unity launcher is running.
bool IsRunning();
// Shows `count` on the entry, or hides the count when it is 0.
void SetDownloadCount(int count);
// Sets the progress, shown only strictly between 0 and 1.
void SetProgressFraction(float percentage);

namespace internal {

// The loaded library and what it offers; what is missing stays null and
// turns the operations that need it into no-ops. The process-wide one is
// loaded from the environment; tests load their own.
class Launcher {
 public:
  Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  ~Launcher();

  // Once only: on the desktops above, opens the first of `library_names`
  // that loads and looks up the entry of `desktop_id`.
  void Load(base::nix::DesktopEnvironment desktop,
            const std::vector<std::string>& library_names,
            const std::string& desktop_id);

  bool IsRunning() const;
  void SetDownloadCount(int count) const;
  void SetProgressFraction(float percentage) const;

 private:
  using GetDefaultFunc = void* (*)();
  using GetRunningFunc = int (*)(void* inspector);
  using GetEntryFunc = void* (*)(const char* desktop_id);
  using SetCountFunc = void (*)(void* entry, long long count);
  using SetVisibleFunc = void (*)(void* entry, int visible);
  using SetProgressFunc = void (*)(void* entry, double progress);

  bool attempted_ = false;
  void* inspector_ = nullptr;
  GetRunningFunc get_running_ = nullptr;
  void* entry_ = nullptr;
  SetCountFunc set_count_ = nullptr;
  SetVisibleFunc set_count_visible_ = nullptr;
  SetProgressFunc set_progress_ = nullptr;
  SetVisibleFunc set_progress_visible_ = nullptr;
};

}  // namespace internal

}  // namespace unity

#endif  // SHELL_BROWSER_LINUX_UNITY_SERVICE_H_
