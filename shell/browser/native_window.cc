#include "shell/browser/native_window.h"

#include "shell/browser/window_list.h"

namespace kestrune {

NativeWindow::NativeWindow() {
  WindowList::AddWindow(this);
}

NativeWindow::~NativeWindow() {
  // A window destroyed without reporting its close must not stay in the
  // list as a dangling pointer.
  WindowList::RemoveWindow(this);
}

void NativeWindow::AddObserver(NativeWindowObserver* observer) {
  observers_.AddObserver(observer);
}

void NativeWindow::RemoveObserver(NativeWindowObserver* observer) {
  observers_.RemoveObserver(observer);
}

base::WeakPtr<NativeWindow> NativeWindow::GetWeakPtr() {
  return weak_factory_.GetWeakPtr();
}

bool NativeWindow::NotifyWindowWillClose() {
  // A handler asked to close the window again (for example by quitting the
  // application) while the first request is being decided; asking again
  // would recurse without end. The first request settles it.
  if (asking_to_close_)
    return false;

  bool prevent_default = false;
  base::WeakPtr<NativeWindow> self = GetWeakPtr();
  asking_to_close_ = true;
  for (NativeWindowObserver& observer : observers_)
    observer.WillCloseWindow(&prevent_default);
  if (!self)
    return false;  // A handler destroyed the window.
  asking_to_close_ = false;
  if (prevent_default) {
    NotifyWindowCloseCancelled();
    return false;
  }
  return true;
}

void NativeWindow::NotifyWindowCloseCancelled() {
  WindowList::WindowCloseCancelled(this);
}

void NativeWindow::NotifyWindowClosed() {
  if (is_closed_)
    return;
  is_closed_ = true;
  // Observers may delete the window; the list must not touch it afterwards.
  base::WeakPtr<NativeWindow> self = GetWeakPtr();
  for (NativeWindowObserver& observer : observers_)
    observer.OnWindowClosed();
  if (self)
    WindowList::RemoveWindow(this);
}

}  // namespace kestrune
