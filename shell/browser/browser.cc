#include "shell/browser/browser.h"

#include <stdlib.h>

#include <algorithm>
#include <utility>

#include "base/files/file_util.h"
#include "base/functional/callback_helpers.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/task/single_thread_task_runner.h"
#include "chrome/common/chrome_paths.h"
#include "shell/browser/native_window.h"
#include "shell/browser/linux/unity_service.h"
#include "shell/browser/window_list.h"
#include "shell/common/application_info.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

Browser* g_browser = nullptr;

// The loop is quit from a task of its own, never from inside the
// notification (or the script) that asked for it.
void RunQuitClosure(base::OnceClosure quit) {
  if (!base::SingleThreadTaskRunner::HasCurrentDefault()) {
    std::move(quit).Run();
    return;
  }
  auto [posted, fallback] = base::SplitOnceCallback(std::move(quit));
  if (!base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE, std::move(posted))) {
    std::move(fallback).Run();
  }
}

}  // namespace

Browser::Browser() {
  DCHECK(!g_browser) << "only one Browser per process";
  g_browser = this;
  WindowList::AddObserver(this);
}

Browser::~Browser() {
  WindowList::RemoveObserver(this);
  if (g_browser == this)
    g_browser = nullptr;
}

// static
Browser* Browser::Get() {
  return g_browser;
}

template <typename Notify>
void Browser::NotifyObservers(Notify notify) {
  ++notify_depth_;
  // By index, up to the current size: observers added on the way are
  // appended and visited too.
  for (size_t i = 0; i < observers_.size(); ++i) {
    if (BrowserObserver* observer = observers_[i])
      notify(observer);
  }
  if (--notify_depth_ == 0)
    std::erase(observers_, nullptr);
}

void Browser::AddObserver(BrowserObserver* observer) {
  if (!observer || HasObserver(observer))
    return;
  observers_.push_back(observer);
}

void Browser::RemoveObserver(BrowserObserver* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (!observer || it == observers_.end())
    return;
  if (notify_depth_ > 0)
    *it = nullptr;  // Keeps the indices of the running passes stable.
  else
    observers_.erase(it);
}

bool Browser::HasObserver(const BrowserObserver* observer) const {
  return observer && std::find(observers_.begin(), observers_.end(),
                               observer) != observers_.end();
}

void Browser::Quit() {
  // A second request while one is running emits nothing.
  if (is_quitting_)
    return;

  // Mends an endless recursion: a listener may ask for a quit inside the
  // before-quit of a quit it asked for, every time; that one is ignored.
  if (before_quit_depth_ > 1)
    return;

  // The flag stays clear while before-quit runs, so that a quit one of its
  // listeners asks for runs (before-quit again, then on unless prevented).
  ++before_quit_depth_;
  const bool go_on = HandleBeforeQuit();
  --before_quit_depth_;
  // A quit asked for by a listener went on already.
  if (is_quitting_ || is_shutdown_ || !go_on)
    return;
  is_quitting_ = true;

  if (WindowList::IsEmpty()) {
    NotifyAndShutdown();
    return;
  }
  // Continues in OnWindowAllClosed(), or stops in OnWindowCloseCancelled().
  WindowList::CloseAllWindows();
}

void Browser::Exit(int exit_code) {
  if (!exit_code_setter_ || !exit_code_setter_.Run(exit_code)) {
    // The main loop has not started, so there is nothing to wind down: the
    // application's own code is still loading. Leave like a normal exit.
    exit(exit_code);
  }

  is_quitting_ = true;
  is_exiting_ = true;
  if (WindowList::IsEmpty())
    Shutdown();
  else
    WindowList::DestroyAllWindows();  // Shutdown() from OnWindowAllClosed().
}

bool Browser::HandleBeforeQuit() {
  bool prevent_default = false;
  NotifyObservers([&](BrowserObserver* observer) {
    observer->OnBeforeQuit(&prevent_default);
  });
  return !prevent_default;
}

void Browser::NotifyAndShutdown() {
  if (is_shutdown_)
    return;

  bool prevent_default = false;
  NotifyObservers([&](BrowserObserver* observer) {
    observer->OnWillQuit(&prevent_default);
  });
  if (prevent_default) {
    // Keeps running; the windows closed on the way stay closed.
    is_quitting_ = false;
    return;
  }
  Shutdown();
}

void Browser::Shutdown() {
  if (is_shutdown_)
    return;

  is_shutdown_ = true;
  is_quitting_ = true;
  NotifyObservers([](BrowserObserver* observer) { observer->OnQuit(); });

  // Without a closure the main loop is not running yet; it is ended as soon
  // as the closure is handed over.
  if (quit_main_message_loop_)
    RunQuitClosure(std::move(quit_main_message_loop_));
}

std::string Browser::GetVersion() const {
  const std::string& version = OverriddenApplicationVersion();
  return version.empty() ? GetApplicationVersion() : version;
}

void Browser::SetVersion(const std::string& version) {
  OverriddenApplicationVersion() = version;
}

std::string Browser::GetName() const {
  const std::string& name = OverriddenApplicationName();
  return name.empty() ? GetApplicationName() : name;
}

void Browser::SetName(const std::string& name) {
  OverriddenApplicationName() = name;
}

void Browser::WhenReady(base::OnceClosure callback) {
  if (!callback)
    return;
  if (is_ready_)
    std::move(callback).Run();
  else
    ready_callbacks_.push_back(std::move(callback));
}

void Browser::WillFinishLaunching() {
  NotifyObservers(
      [](BrowserObserver* observer) { observer->OnWillFinishLaunching(); });
}

void Browser::DidFinishLaunching(base::Value::Dict launch_info) {
  {
    // The application's files go there from `ready` on. Not having it is
    // not fatal: whatever writes there reports its own failure.
    ScopedAllowBlockingForKestrune allow_blocking;
    base::FilePath user_data;
    if (base::PathService::Get(chrome::DIR_USER_DATA, &user_data) &&
        !base::CreateDirectory(user_data)) {
      LOG(WARNING) << "Could not create the user-data directory " << user_data;
    }
  }

  is_ready_ = true;
  // A callback may call WhenReady() again; that one runs at once.
  std::vector<base::OnceClosure> callbacks;
  callbacks.swap(ready_callbacks_);
  for (auto& callback : callbacks)
    std::move(callback).Run();

  NotifyObservers([&](BrowserObserver* observer) {
    observer->OnFinishLaunching(launch_info.Clone());
  });
}

void Browser::PreMainMessageLoopRun() {
  NotifyObservers(
      [](BrowserObserver* observer) { observer->OnPreMainMessageLoopRun(); });
}

void Browser::PreCreateThreads() {
  NotifyObservers(
      [](BrowserObserver* observer) { observer->OnPreCreateThreads(); });
}

void Browser::Focus() {
  for (NativeWindow* window : WindowList::GetWindows()) {
    if (window->IsVisible()) {
      window->Focus(true);
      return;
    }
  }
}

bool Browser::SetBadgeCount(std::optional<int> count) {
  if (!count || !unity::IsRunning())
    return false;
  unity::SetDownloadCount(*count);
  badge_count_ = *count;
  return true;
}

bool Browser::IsUnityRunning() const {
  return unity::IsRunning();
}

void Browser::OnAccessibilitySupportChanged() {
  NotifyObservers([](BrowserObserver* observer) {
    observer->OnAccessibilitySupportChanged();
  });
}

void Browser::SetMainMessageLoopQuitClosure(base::OnceClosure quit_closure) {
  if (is_shutdown_)
    RunQuitClosure(std::move(quit_closure));
  else
    quit_main_message_loop_ = std::move(quit_closure);
}

void Browser::SetExitCodeSetter(ExitCodeSetter setter) {
  exit_code_setter_ = std::move(setter);
}

void Browser::OnWindowCloseCancelled(NativeWindow* window) {
  // The pending quit is abandoned.
  if (is_quitting_)
    is_quitting_ = false;
}

void Browser::OnWindowAllClosed() {
  if (is_exiting_) {
    Shutdown();
  } else if (is_quitting_) {
    NotifyAndShutdown();
  } else {
    NotifyObservers(
        [](BrowserObserver* observer) { observer->OnWindowAllClosed(); });
  }
}

}  // namespace kestrune
