#ifndef SHELL_BROWSER_BROWSER_H_
#define SHELL_BROWSER_BROWSER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/values.h"
#include "shell/browser/browser_observer.h"
#include "shell/browser/window_list_observer.h"

namespace kestrune {

// The application's lifecycle: the state machine behind the `app` module's
// quit, exit, isReady and whenReady, and the relay of the start-up stages to
// the BrowserObserver list. One per browser process, owned by the browser
// main parts. UI thread only; other threads post to it.
//
// Quitting: Quit() asks the observers (before-quit), then every window; when
// the last window is gone it asks again (will-quit) and shuts down (quit),
// which ends the main loop. Any of those refusals brings the application
// back to running. Exit() skips the questions.
class Browser : public WindowListObserver {
 public:
  // Starting at login, which this platform does not support: reads give the
  // defaults.
  struct LoginItemSettings {
    LoginItemSettings();
    LoginItemSettings(const LoginItemSettings&);
    LoginItemSettings& operator=(const LoginItemSettings&);
    ~LoginItemSettings();

    bool open_at_login = false;
    bool open_as_hidden = false;
    bool restore_state = false;
    bool opened_at_login = false;
    bool opened_as_hidden = false;
    std::u16string path;
    std::vector<std::u16string> args;
  };

  // Stores a new exit code for the main loop; false while the main loop has
  // not been set up to run yet.
  using ExitCodeSetter = base::RepeatingCallback<bool(int exit_code)>;

  Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  ~Browser() override;

  // The live instance, or null.
  static Browser* Get();

  // Starts a quit unless one is in progress or before-quit is prevented.
  void Quit();
  // Quits without asking anyone: destroys the windows and shuts down with
  // `exit_code`. Before the main loop is set up (no exit-code setter, or it
  // refuses) the process ends at once with `exit_code`.
  void Exit(int exit_code = 0);

  // The quit steps, in the order Quit() takes them.
  // Notifies before-quit; true when nobody prevented it.
  bool HandleBeforeQuit();
  // Notifies will-quit and shuts down unless it was prevented.
  void NotifyAndShutdown();
  // Notifies quit and ends the main loop. Only the first call counts.
  void Shutdown();

  // The name and version the application set, else the defaults.
  std::string GetVersion() const;
  void SetVersion(const std::string& version);
  std::string GetName() const;
  void SetName(const std::string& name);

  bool is_ready() const { return is_ready_; }
  bool is_quitting() const { return is_quitting_; }
  bool is_exiting() const { return is_exiting_; }
  bool is_shutting_down() const { return is_shutdown_; }

  // Runs `callback` once the application is ready: right away when it
  // already is, else from DidFinishLaunching(), in the order of the calls.
  void WhenReady(base::OnceClosure callback);

  // Start-up stages, called by the browser main parts.
  void WillFinishLaunching();
  // Creates the user-data directory, marks the application ready, runs the
  // WhenReady() callbacks and notifies `ready`.
  void DidFinishLaunching(base::Value::Dict launch_info);
  void PreMainMessageLoopRun();
  void PreCreateThreads();

  // Gives the focus to the first visible window of the window list.
  void Focus();

  // Called by the `app` module when accessibility support was switched.
  void OnAccessibilitySupportChanged();

  // The main loop's quit(-when-idle) closure, handed over when the loop is
  // about to run. When shutdown has already happened it is posted at once.
  void SetMainMessageLoopQuitClosure(base::OnceClosure quit_closure);
  // How Exit() hands its code to the main loop; set with the quit closure.
  void SetExitCodeSetter(ExitCodeSetter setter);

  // The launcher badge: a count is shown (and kept) only while a Unity
  // launcher runs; returns whether it was.
  bool SetBadgeCount(std::optional<int> count);
  int GetBadgeCount() const { return badge_count_; }
  bool IsUnityRunning() const;

  // Recent documents are a feature of other desktops.
  void AddRecentDocument(const base::FilePath& path) {}
  void ClearRecentDocuments() {}

  // The default handler of a URL scheme, through the desktop's
  // "xdg-settings" and "xdg-mime", for the desktop entry CHROME_DESKTOP
  // names. A scheme or desktop entry name that is not one of the plain forms
  // (scheme: a letter, then letters, digits, "+", "." or "-"; entry: letters,
  // digits, ".", "_" or "-", ending in ".desktop") never reaches the tools:
  // the answer is then false or empty. The calls wait for the tool.
  bool SetAsDefaultProtocolClient(const std::string& protocol);
  bool IsDefaultProtocolClient(const std::string& protocol);
  // The desktop entry of the default handler of `url`'s scheme as the tool
  // prints it (its line break included); empty when there is none.
  std::u16string GetApplicationNameForProtocol(const std::string& url);

  LoginItemSettings GetLoginItemSettings(const LoginItemSettings& options);

  // The about dialog: the options are "applicationName",
  // "applicationVersion", "copyright", "website", "iconPath" (texts) and
  // "authors" (a list of texts); ShowAboutPanel() shows the desktop
  // toolkit's dialog with them, without waiting for it.
  void SetAboutPanelOptions(base::Value::Dict options);
  void ShowAboutPanel();

  // Observers are notified in the order they were added; one added during a
  // notification hears that notification too, one removed during it does
  // not. Adding twice, or null, does nothing.
  void AddObserver(BrowserObserver* observer);
  void RemoveObserver(BrowserObserver* observer);
  bool HasObserver(const BrowserObserver* observer) const;

 private:
  // WindowListObserver:
  void OnWindowCloseCancelled(NativeWindow* window) override;
  void OnWindowAllClosed() override;

  template <typename Notify>
  void NotifyObservers(Notify notify);

  bool is_quitting_ = false;
  // How many before-quit notifications are running, one inside the other.
  int before_quit_depth_ = 0;
  // Null slots are observers removed while a notification was running.
  std::vector<BrowserObserver*> observers_;
  int notify_depth_ = 0;
  bool is_exiting_ = false;
  bool is_ready_ = false;
  bool is_shutdown_ = false;
  int badge_count_ = 0;
  base::OnceClosure quit_main_message_loop_;
  ExitCodeSetter exit_code_setter_;
  std::vector<base::OnceClosure> ready_callbacks_;
  base::Value::Dict about_panel_options_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_BROWSER_H_
