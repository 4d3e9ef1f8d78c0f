#include "shell/browser/window_list.h"

#include <algorithm>

#include "shell/browser/native_window.h"
#include "shell/browser/window_list_observer.h"

namespace kestrune {

WindowList::WindowList() = default;
WindowList::~WindowList() = default;

// static
WindowList* WindowList::GetInstance() {
  // Windows may still report their close during exit; the list must outlive
  // them.
  static WindowList* const instance = new WindowList();
  return instance;
}

// static
WindowList::WindowVector WindowList::GetWindows() {
  return GetInstance()->windows_;
}

// static
bool WindowList::IsEmpty() {
  return GetInstance()->windows_.empty();
}

// static
std::vector<base::WeakPtr<NativeWindow>> WindowList::ConvertToWeakPtrVector() {
  std::vector<base::WeakPtr<NativeWindow>> weak_windows;
  for (NativeWindow* window : GetInstance()->windows_)
    weak_windows.push_back(window->GetWeakPtr());
  return weak_windows;
}

// static
void WindowList::AddWindow(NativeWindow* window) {
  if (!window)
    return;
  WindowList* list = GetInstance();
  if (std::find(list->windows_.begin(), list->windows_.end(), window) !=
      list->windows_.end()) {
    return;
  }
  list->windows_.push_back(window);
  for (WindowListObserver& observer : list->observers_)
    observer.OnWindowAdded(window);
}

// static
void WindowList::RemoveWindow(NativeWindow* window) {
  WindowList* list = GetInstance();
  auto it = std::find(list->windows_.begin(), list->windows_.end(), window);
  if (it == list->windows_.end())
    return;
  list->windows_.erase(it);
  for (WindowListObserver& observer : list->observers_)
    observer.OnWindowRemoved(window);
  // An observer may have opened a new window meanwhile.
  if (list->windows_.empty()) {
    for (WindowListObserver& observer : list->observers_)
      observer.OnWindowAllClosed();
  }
}

// static
void WindowList::WindowCloseCancelled(NativeWindow* window) {
  for (WindowListObserver& observer : GetInstance()->observers_)
    observer.OnWindowCloseCancelled(window);
}

// static
void WindowList::AddObserver(WindowListObserver* observer) {
  GetInstance()->observers_.AddObserver(observer);
}

// static
void WindowList::RemoveObserver(WindowListObserver* observer) {
  GetInstance()->observers_.RemoveObserver(observer);
}

// static
void WindowList::CloseAllWindows() {
  // Closing runs script (the `close` event), which may close, delete or
  // open windows; walk a snapshot of weak pointers.
  for (const auto& window : ConvertToWeakPtrVector()) {
    if (window && !window->IsClosed())
      window->Close();
  }
}

// static
void WindowList::DestroyAllWindows() {
  for (const auto& window : ConvertToWeakPtrVector()) {
    if (window && !window->IsClosed())
      window->CloseImmediately();
  }
}

}  // namespace kestrune
