#ifndef SHELL_BROWSER_NATIVE_WINDOW_H_
#define SHELL_BROWSER_NATIVE_WINDOW_H_

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/supports_user_data.h"
#include "shell/browser/native_window_observer.h"

namespace kestrune {

// A top-level window, independent of the toolkit that draws it. This is the
// part the window list and the lifecycle rely on; the toolkit window adds
// the rest.
//
// A window joins the window list when it is constructed and leaves it when
// it reports that it closed (NotifyWindowClosed()) or, at the latest, when
// it is destroyed. The JavaScript window wrapping it stores its id here as
// user data, so that code holding only the window can find that object.
// UI thread only.
class NativeWindow : public base::SupportsUserData {
 public:
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  ~NativeWindow() override;

  // Asks the window to close, as its close button would. Implementations
  // call NotifyWindowWillClose() first and stay open when it returns false;
  // a window that cannot be closed calls NotifyWindowCloseCancelled().
  virtual void Close() = 0;
  // Closes the window without asking anyone and without a `close` event.
  // Implementations end with NotifyWindowClosed().
  virtual void CloseImmediately() = 0;

  bool IsClosed() const { return is_closed_; }

  void AddObserver(NativeWindowObserver* observer);
  void RemoveObserver(NativeWindowObserver* observer);

  base::WeakPtr<NativeWindow> GetWeakPtr();

 protected:
  NativeWindow();

  // Asks the observers whether the window may close. When one of them
  // prevents it, the window list hears that the close was cancelled and
  // false is returned. Every observer is asked either way. A request made
  // while the observers are being asked returns false without asking, and
  // so does one whose observers destroyed the window.
  bool NotifyWindowWillClose();
  // Tells the window list that a requested close did not happen.
  void NotifyWindowCloseCancelled();
  // The window has closed: marks it closed, tells the observers and takes
  // it out of the window list. Later calls do nothing.
  void NotifyWindowClosed();

 private:
  bool is_closed_ = false;
  bool asking_to_close_ = false;
  base::ObserverList<NativeWindowObserver> observers_;
  base::WeakPtrFactory<NativeWindow> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_WINDOW_H_
