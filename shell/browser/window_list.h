#ifndef SHELL_BROWSER_WINDOW_LIST_H_
#define SHELL_BROWSER_WINDOW_LIST_H_

#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"

namespace kestrune {

class NativeWindow;
class WindowListObserver;

// The process-wide list of open windows, in the order they were opened.
// Created on first use. UI thread only.
class WindowList {
 public:
  using WindowVector = std::vector<NativeWindow*>;

  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  // A copy, so that callers may close windows while walking it.
  static WindowVector GetWindows();
  static bool IsEmpty();
  // Weak pointers to all windows, in list order: safe to hold while the
  // windows close (and possibly delete themselves).
  static std::vector<base::WeakPtr<NativeWindow>> ConvertToWeakPtrVector();

  // Adding a window twice, or null, does nothing.
  static void AddWindow(NativeWindow* window);
  // Removing a window that is not listed does nothing. Removing the last
  // one tells the observers that all windows are closed.
  static void RemoveWindow(NativeWindow* window);
  // Tells the observers that `window` refused to close.
  static void WindowCloseCancelled(NativeWindow* window);

  static void AddObserver(WindowListObserver* observer);
  static void RemoveObserver(WindowListObserver* observer);

  // Asks every window that is not closed yet to close, in list order; each
  // may refuse, and a refusal does not stop the others being asked.
  static void CloseAllWindows();
  // Closes every window that is not closed yet at once, without asking and
  // without `close` events.
  static void DestroyAllWindows();

 private:
  WindowList();
  ~WindowList();

  static WindowList* GetInstance();

  WindowVector windows_;
  base::ObserverList<WindowListObserver> observers_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WINDOW_LIST_H_
