/*
 * Sends the download count and progress to a desktop launcher entry through functions looked up in
 * libunity at run time. The free functions at the end go through GetLauncher(), which loads the
 * one shared Launcher on the first call. Load() fills in the function pointers, and each operation
 * checks the ones it needs before calling them, so a failed or partial load needs no separate
 * error path.
 */
#include "shell/browser/linux/unity_service.h"

#include <dlfcn.h>

#include <memory>

#include "base/environment.h"
#include "base/no_destructor.h"

namespace unity {

namespace internal {

Launcher::Launcher() = default;
// The library stays loaded until the process ends.
Launcher::~Launcher() = default;

void Launcher::Load(base::nix::DesktopEnvironment desktop,
                    const std::vector<std::string>& library_names,
                    const std::string& desktop_id) {
  if (attempted_)
    return;
  // Set before the desktop is looked at, so an unsuitable desktop or a missing library also uses
  // up the only attempt.
  attempted_ = true;
  switch (desktop) {
    case base::nix::DESKTOP_ENVIRONMENT_UNITY:
    case base::nix::DESKTOP_ENVIRONMENT_KDE4:
    case base::nix::DESKTOP_ENVIRONMENT_KDE5:
      break;
    default:
      return;
  }
  void* library = nullptr;
  // The first library that opens ends the search, even if it lacks some of the symbols below.
  for (const std::string& name : library_names) {
    library = dlopen(name.c_str(), RTLD_LAZY);
    if (library)
      break;
  }
  if (!library)
    return;

  // The inspector and the entry are looked up independently: a library without the first can still
  // show counts and progress.
  if (auto get_default = reinterpret_cast<GetDefaultFunc>(
          dlsym(library, "unity_inspector_get_default"))) {
    inspector_ = get_default();
    get_running_ = reinterpret_cast<GetRunningFunc>(
        dlsym(library, "unity_inspector_get_unity_running"));
  }
  if (auto get_entry = reinterpret_cast<GetEntryFunc>(
          dlsym(library, "unity_launcher_entry_get_for_desktop_id"))) {
    entry_ = get_entry(desktop_id.c_str());
    // A setter may come back null; the operation that uses it checks for that.
    set_count_ = reinterpret_cast<SetCountFunc>(
        dlsym(library, "unity_launcher_entry_set_count"));
    set_count_visible_ = reinterpret_cast<SetVisibleFunc>(
        dlsym(library, "unity_launcher_entry_set_count_visible"));
    set_progress_ = reinterpret_cast<SetProgressFunc>(
        dlsym(library, "unity_launcher_entry_set_progress"));
    set_progress_visible_ = reinterpret_cast<SetVisibleFunc>(
        dlsym(library, "unity_launcher_entry_set_progress_visible"));
  }
}

bool Launcher::IsRunning() const {
  return inspector_ && get_running_ && get_running_(inspector_) != 0;
}

void Launcher::SetDownloadCount(int count) const {
  if (!entry_ || !set_count_ || !set_count_visible_)
    return;
  set_count_(entry_, count);
  // Any count but 0 is shown, negative ones included: -2 is set and made visible.
  set_count_visible_(entry_, count != 0);
}

void Launcher::SetProgressFraction(float percentage) const {
  if (!entry_ || !set_progress_ || !set_progress_visible_)
    return;
  set_progress_(entry_, percentage);
  // The value is set even when it ends up hidden: 0.5 is shown, while 0 and 1 are passed on and
  // then hidden.
  set_progress_visible_(entry_, percentage > 0.0f && percentage < 1.0f);
}

}  // namespace internal

namespace {

const internal::Launcher& GetLauncher() {
  // NoDestructor keeps the object usable until the process ends, with no destructor run at exit.
  static base::NoDestructor<internal::Launcher> launcher;
  static bool loaded = false;
  if (loaded)
    return *launcher;
  loaded = true;
  std::unique_ptr<base::Environment> env(base::Environment::Create());
  std::string desktop_id;
  // Set from the application's desktop name at start-up; unset is the
  // empty id.
  env->GetVar("CHROME_DESKTOP", &desktop_id);
  // Tried in this order, so the lowest version that is installed wins.
  launcher->Load(base::nix::GetDesktopEnvironment(env.get()),
                 {"libunity.so.4", "libunity.so.6", "libunity.so.9"},
                 desktop_id);
  return *launcher;
}

}  // namespace

bool IsRunning() {
  return GetLauncher().IsRunning();
}

void SetDownloadCount(int count) {
  GetLauncher().SetDownloadCount(count);
}

void SetProgressFraction(float percentage) {
  GetLauncher().SetProgressFraction(percentage);
}

}  // namespace unity
