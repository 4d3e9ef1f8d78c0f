/*
 * Registers shortcuts as X key grabs on the root window and tells observers when they are pressed.
 * RegisterAccelerator maps the key to a keysym and then a key code, grabs it under each lock
 * combination and records it in grabs_. Presses arrive in Filter, which matches them against
 * grabs_ and posts Dispatch; that looks the entry up again before calling the observer.
 * EnsureWatching has to come before the first grab, because grabbing, ungrabbing and matching all
 * depend on the masks it works out.
 */
#include "ui/base/accelerators/global_shortcut_listener.h"

#include <map>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "ui/base/x/x11_util.h"

// Xlib last: its macros clash with names above.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>

namespace ui {

namespace {

// The X keysym of the key that `code` names on a US keyboard; 0 for none.
KeySym KeySymForKeyboardCode(KeyboardCode code) {
  // The lowercase keysym is what the key gives without Shift; Shift itself is grabbed as a
  // modifier. VKEY_A + 2 gives XK_a + 2, which is XK_c.
  if (code >= VKEY_A && code <= VKEY_Z)
    return XK_a + (code - VKEY_A);
  if (code >= VKEY_0 && code <= VKEY_9)
    return XK_0 + (code - VKEY_0);
  if (code >= VKEY_NUMPAD0 && code <= VKEY_NUMPAD9)
    return XK_KP_0 + (code - VKEY_NUMPAD0);
  if (code >= VKEY_F1 && code <= VKEY_F24)
    return XK_F1 + (code - VKEY_F1);
  static constexpr struct {
    KeyboardCode code;
    KeySym keysym;
  } kKeys[] = {
      {VKEY_BACK, XK_BackSpace},
      {VKEY_TAB, XK_Tab},
      {VKEY_RETURN, XK_Return},
      {VKEY_CAPITAL, XK_Caps_Lock},
      {VKEY_ESCAPE, XK_Escape},
      {VKEY_SPACE, XK_space},
      {VKEY_PRIOR, XK_Page_Up},
      {VKEY_NEXT, XK_Page_Down},
      {VKEY_END, XK_End},
      {VKEY_HOME, XK_Home},
      {VKEY_LEFT, XK_Left},
      {VKEY_UP, XK_Up},
      {VKEY_RIGHT, XK_Right},
      {VKEY_DOWN, XK_Down},
      {VKEY_SNAPSHOT, XK_Print},
      {VKEY_INSERT, XK_Insert},
      {VKEY_DELETE, XK_Delete},
      {VKEY_MULTIPLY, XK_KP_Multiply},
      {VKEY_ADD, XK_KP_Add},
      {VKEY_SUBTRACT, XK_KP_Subtract},
      {VKEY_DECIMAL, XK_KP_Decimal},
      {VKEY_DIVIDE, XK_KP_Divide},
      {VKEY_NUMLOCK, XK_Num_Lock},
      {VKEY_SCROLL, XK_Scroll_Lock},
      {VKEY_VOLUME_MUTE, XF86XK_AudioMute},
      {VKEY_VOLUME_DOWN, XF86XK_AudioLowerVolume},
      {VKEY_VOLUME_UP, XF86XK_AudioRaiseVolume},
      {VKEY_MEDIA_NEXT_TRACK, XF86XK_AudioNext},
      {VKEY_MEDIA_PREV_TRACK, XF86XK_AudioPrev},
      {VKEY_MEDIA_STOP, XF86XK_AudioStop},
      {VKEY_MEDIA_PLAY_PAUSE, XF86XK_AudioPlay},
      {VKEY_OEM_1, XK_semicolon},
      {VKEY_OEM_PLUS, XK_equal},
      {VKEY_OEM_COMMA, XK_comma},
      {VKEY_OEM_MINUS, XK_minus},
      {VKEY_OEM_PERIOD, XK_period},
      {VKEY_OEM_2, XK_slash},
      {VKEY_OEM_3, XK_grave},
      {VKEY_OEM_4, XK_bracketleft},
      {VKEY_OEM_5, XK_backslash},
      {VKEY_OEM_6, XK_bracketright},
      {VKEY_OEM_7, XK_apostrophe},
  };
  // A key missing from the table ends as 0, which makes RegisterAccelerator refuse it.
  for (const auto& key : kKeys) {
    if (key.code == code)
      return key.keysym;
  }
  return 0;
}

// The modifier bit of the first modifier that a key of `keysym` sets; 0
// when no key of the keyboard sets one.
unsigned ModifierMaskOf(::Display* display, KeySym keysym) {
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map)
    return 0;
  unsigned mask = 0;
  // The map has eight rows, one per X modifier, of max_keypermod key codes each, and the row
  // number is the modifier's bit. With 4 codes per row, Mod2 is row 4: its codes start at index 16
  // and its mask is 1 << 4 = 16.
  for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
      // Key code 0 marks an unused slot. Only the first layout's unshifted keysym is compared.
      if (code && XkbKeycodeToKeysym(display, code, 0, 0) == keysym) {
        // The break leaves the inner loop only; the outer one stops because mask is now set.
        mask = 1u << modifier;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

class GlobalShortcutListenerX11 : public GlobalShortcutListener {
 public:
  bool RegisterAccelerator(const Accelerator& accelerator,
                           Observer* observer) override {
    // The map's order ignores uninteresting flags and the observer, so a second registration fails
    // even for the same observer.
    if (grabs_.count(accelerator))
      return false;
    ::Display* display = GetXDisplay();
    if (!display)
      return false;
    // The Fn key never reaches X clients as a modifier.
    if (accelerator.modifiers() & EF_FUNCTION_DOWN)
      return false;
    const KeySym keysym = KeySymForKeyboardCode(accelerator.key_code());
    // XKeysymToKeycode gives 0 when no key of the current keyboard carries the keysym.
    const KeyCode keycode = keysym ? XKeysymToKeycode(display, keysym) : 0;
    if (!keycode)
      return false;
    // Must precede ModifiersOf and the grab loop, which read altgr_mask_ and lock_combinations_.
    EnsureWatching(display);

    Grab grab{observer, keycode, ModifiersOf(accelerator)};
    // XGrabKey does not return a refusal; it arrives later as an X error. One trap spans the loop,
    // so a single failed combination fails the whole registration.
    ScopedX11ErrorTrap trap;
    for (unsigned locks : lock_combinations_) {
      XGrabKey(display, keycode, grab.modifiers | locks, GetX11RootWindow(),
               False, GrabModeAsync, GrabModeAsync);
    }
    if (trap.Finish() != 0) {
      // Another client holds one of the combinations: give back the ones
      // that were ours.
      Ungrab(display, grab);
      return false;
    }
    // Recorded only once every combination is grabbed, so a failed registration leaves nothing for
    // Filter to match.
    grabs_.emplace(accelerator, grab);
    return true;
  }

  void UnregisterAccelerator(const Accelerator& accelerator,
                             Observer* observer) override {
    auto it = grabs_.find(accelerator);
    if (it == grabs_.end() || it->second.observer != observer)
      return;
    // The entry is erased even when the display is gone, so the observer is forgotten either way.
    if (::Display* display = GetXDisplay())
      Ungrab(display, it->second);
    grabs_.erase(it);
  }

  void UnregisterAccelerators(Observer* observer) override {
    ::Display* display = GetXDisplay();
    // Erasing invalidates the iterator, so the loop goes on from the one erase() returns and steps
    // forward itself only past entries it keeps.
    for (auto it = grabs_.begin(); it != grabs_.end();) {
      if (it->second.observer != observer) {
        ++it;
        continue;
      }
      if (display)
        Ungrab(display, it->second);
      it = grabs_.erase(it);
    }
  }

 private:
  // The key code and modifiers as grabbed, without lock bits: Ungrab must repeat them exactly and
  // Filter compares against them. The observer is not owned and has to unregister before it is
  // destroyed.
  struct Grab {
    Observer* observer;
    KeyCode keycode;
    unsigned modifiers;
  };

  unsigned ModifiersOf(const Accelerator& accelerator) const {
    const int flags = accelerator.modifiers();
    unsigned mask = 0;
    if (flags & EF_SHIFT_DOWN)
      mask |= ShiftMask;
    if (flags & EF_CONTROL_DOWN)
      mask |= ControlMask;
    // Alt and Super are taken to be Mod1 and Mod4, the usual X assignment; only AltGr is looked up
    // in the keyboard's map.
    if (flags & EF_ALT_DOWN)
      mask |= Mod1Mask;
    if (flags & EF_COMMAND_DOWN)
      mask |= Mod4Mask;
    if (flags & EF_ALTGR_DOWN)
      mask |= altgr_mask_;
    return mask;
  }

  // Also runs after a partly failed registration. X releases only this client's own grabs and
  // ignores combinations it does not hold, so going through the full list is harmless.
  void Ungrab(::Display* display, const Grab& grab) {
    ScopedX11ErrorTrap trap;
    for (unsigned locks : lock_combinations_) {
      XUngrabKey(display, grab.keycode, grab.modifiers | locks,
                 GetX11RootWindow());
    }
    trap.Finish();
  }

  // Runs its body once, at the first registration that gets as far as a key code; the modifier map
  // is not read again after that.
  void EnsureWatching(::Display* display) {
    if (watching_)
      return;
    watching_ = true;
    const unsigned num_lock = ModifierMaskOf(display, XK_Num_Lock);
    const unsigned scroll_lock = ModifierMaskOf(display, XK_Scroll_Lock);
    altgr_mask_ = ModifierMaskOf(display, XK_ISO_Level3_Shift);
    if (!altgr_mask_)
      altgr_mask_ = Mod5Mask;
    const unsigned locks[] = {LockMask, num_lock, scroll_lock};
    lock_combinations_ = {0};
    for (unsigned lock : locks) {
      // Skips a lock no key sets, and one whose bit is already covered, which would only repeat
      // combinations.
      if (!lock || (lock_mask_ & lock))
        continue;
      lock_mask_ |= lock;
      // The count is taken first because the loop appends to the list it reads. Each lock doubles
      // the list: Caps Lock (2) makes {0, 2}, then Num Lock on Mod2 (16) makes {0, 2, 16, 18}.
      // Three distinct locks mean 8 grabs per accelerator.
      const size_t count = lock_combinations_.size();
      for (size_t i = 0; i < count; ++i)
        lock_combinations_.push_back(lock_combinations_[i] | lock);
    }
    // GDK keeps the bare pointer, so the listener must live as long as the filter is installed.
    gdk_window_add_filter(gdk_get_default_root_window(),
                          &GlobalShortcutListenerX11::Filter, this);
  }

  static GdkFilterReturn Filter(GdkXEvent* gdk_xevent,
                                GdkEvent* event,
                                gpointer data) {
    auto* self = static_cast<GlobalShortcutListenerX11*>(data);
    const XEvent* xevent = static_cast<const XEvent*>(gdk_xevent);
    if (xevent->type != KeyPress)
      return GDK_FILTER_CONTINUE;
    // Keeps just the bits ModifiersOf can produce, so the comparison below can be exact. Ctrl with
    // Num Lock on Mod2 arrives as 4 | 16 = 20 and is reduced to 4, ControlMask; pointer button
    // bits drop out too.
    const unsigned state = xevent->xkey.state & ~self->lock_mask_ &
                           (ShiftMask | ControlMask | Mod1Mask | Mod4Mask |
                            self->altgr_mask_);
    for (const auto& [accelerator, grab] : self->grabs_) {
      if (grab.keycode == xevent->xkey.keycode && grab.modifiers == state) {
        // The task holds its own copy of the accelerator, so it stays valid if the entry is erased
        // before it runs.
        base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
            FROM_HERE, base::BindOnce(&GlobalShortcutListenerX11::Dispatch,
                                      self->weak_factory_.GetWeakPtr(),
                                      accelerator, grab.observer));
        return GDK_FILTER_REMOVE;
      }
    }
    return GDK_FILTER_CONTINUE;
  }

  // The observer may have given the accelerator up since the key press.
  void Dispatch(const Accelerator& accelerator, Observer* observer) {
    // The observer's address is compared before it is used, so one that has unregistered since is
    // not called.
    auto it = grabs_.find(accelerator);
    if (it != grabs_.end() && it->second.observer == observer)
      observer->OnKeyPressed(accelerator);
  }

  std::map<Accelerator, Grab> grabs_;
  bool watching_ = false;
  std::vector<unsigned> lock_combinations_ = {0};
  unsigned lock_mask_ = 0;
  unsigned altgr_mask_ = Mod5Mask;
  // Declared last so that it is destroyed first, which invalidates weak pointers before the other
  // members go.
  base::WeakPtrFactory<GlobalShortcutListenerX11> weak_factory_{this};
};

}  // namespace

// static
GlobalShortcutListener* GlobalShortcutListener::GetInstance() {
  // Never deleted, so the pointer held by the GDK filter stays valid until the process ends.
  static GlobalShortcutListenerX11* const listener =
      new GlobalShortcutListenerX11();
  return listener;
}

}  // namespace ui
