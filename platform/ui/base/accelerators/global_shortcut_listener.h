#ifndef UI_BASE_ACCELERATORS_GLOBAL_SHORTCUT_LISTENER_H_
#define UI_BASE_ACCELERATORS_GLOBAL_SHORTCUT_LISTENER_H_

#include "ui/base/accelerators/accelerator.h"

namespace ui {

// Keyboard shortcuts that reach this process while any application has
// the focus. Each accelerator belongs to at most one observer of the
// process at a time. On X11 each one is a key grab on the root window,
// made under every combination of the Caps, Num and Scroll Lock modifiers
// so that the lock state does not matter; without X11 every registration
// is refused. UI thread only.
class GlobalShortcutListener {
 public:
  class Observer {
   public:
    // A registered accelerator of this observer was pressed. Told from a
    // task of its own, never from inside the event handling.
    virtual void OnKeyPressed(const Accelerator& accelerator) = 0;

   protected:
    virtual ~Observer() = default;
  };

  // The process-wide listener, made on first use.
  static GlobalShortcutListener* GetInstance();

  virtual ~GlobalShortcutListener() = default;

  // False when the accelerator is already registered in this process, when
  // the platform cannot grab it (another client holds the key combination,
  // or the key has no key code on this keyboard), or without global
  // shortcut support; nothing stays grabbed then.
  virtual bool RegisterAccelerator(const Accelerator& accelerator,
                                   Observer* observer) = 0;
  // Does nothing unless `observer` holds `accelerator`.
  virtual void UnregisterAccelerator(const Accelerator& accelerator,
                                     Observer* observer) = 0;
  virtual void UnregisterAccelerators(Observer* observer) = 0;
};

}  // namespace ui

#endif  // UI_BASE_ACCELERATORS_GLOBAL_SHORTCUT_LISTENER_H_
