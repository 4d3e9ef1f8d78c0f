/*
 * Declares the base event, which carries the flags, targets and path of a dispatch, and the
 * subclasses that add data to it. An init record is filled first, then passed to a static Create,
 * as the constructors are protected. Dispatch code drives the event through the setters of the
 * base class, and scripts read it through the getters; both work on the same flags, so stopping or
 * canceling in a listener is seen by the dispatcher. Script values are not part of the init
 * records but are set on the finished event.
 */
#ifndef BLINK_RENDERER_CORE_EVENTS_EVENT_H_
#define BLINK_RENDERER_CORE_EVENTS_EVENT_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

class LocalDOMWindow;
class MessagePort;

// The base of the other init records. Passing a derived one to a base constructor copies just this
// part.
struct EventInit {
  bool bubbles = false;
  bool cancelable = false;
  bool composed = false;
};

// The base event. Subclasses below are plain records of their fields.
class Event : public ScriptWrappable {
 public:
  // The numbers are what scripts see through eventPhaseForBindings(), so they must not change.
  enum class Phase { kNone = 0, kCapturing = 1, kAtTarget = 2, kBubbling = 3 };

  // One entry of the event path.
  struct PathEntry {
    // The object whose listeners run for this entry, and what composedPath() hands out.
    scoped_refptr<EventTarget> invocation_target;
    bool invocation_target_in_shadow_tree = false;
    // The target as seen from this entry's tree (null when unchanged).
    scoped_refptr<EventTarget> shadow_adjusted_target;
    scoped_refptr<EventTarget> related_target;
    // composedPath() does not read these two flags; it finds closed trees by walking the shadow
    // roots.
    bool root_of_closed_tree = false;
    bool slot_in_closed_tree = false;
  };

  // Gives an untrusted event; the overload below gives a trusted one.
  static scoped_refptr<Event> Create(const std::string& type,
                                     const EventInit& init = {});
  // For engine events: bubbles and cancelable flags given directly.
  static scoped_refptr<Event> Create(const std::string& type, bool bubbles,
                                     bool cancelable);

  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  const std::string& type() const { return type_; }
  // This and currentTarget() return borrowed pointers; the event holds the references, and a
  // setter call may release them.
  EventTarget* target() const { return target_.get(); }
  EventTarget* currentTarget() const { return current_target_.get(); }
  Phase eventPhase() const { return phase_; }
  uint16_t eventPhaseForBindings() const {
    return static_cast<uint16_t>(phase_);
  }
  bool bubbles() const { return bubbles_; }
  bool cancelable() const { return cancelable_; }
  bool composed() const { return composed_; }
  bool isTrusted() const { return is_trusted_; }
  bool defaultPrevented() const { return canceled_; }
  bool returnValue() const { return !canceled_; }
  // Setting true does not undo an earlier cancel. Setting false goes through preventDefault(), so
  // it has no effect on an event that is not cancelable or in a passive listener.
  void setReturnValue(bool value) {
    if (!value)
      preventDefault();
  }
  double timeStamp() const { return time_stamp_; }
  bool cancelBubble() const { return stop_propagation_; }
  // Can only stop propagation: setting false does not start it again.
  void setCancelBubble(bool value) {
    if (value)
      stop_propagation_ = true;
  }

  void stopPropagation() { stop_propagation_ = true; }
  // Sets both flags, so a check of PropagationStopped() alone also notices it.
  void stopImmediatePropagation() {
    stop_propagation_ = true;
    stop_immediate_propagation_ = true;
  }
  void preventDefault();
  std::vector<scoped_refptr<EventTarget>> composedPath() const;
  void initEvent(const std::string& type, bool bubbles, bool cancelable);

  // The related target of focus and mouse events; null otherwise.
  virtual EventTarget* relatedTarget() const { return nullptr; }
  // The base ignores the target, so a dispatcher can call this without knowing the kind of event.
  virtual void SetRelatedTarget(scoped_refptr<EventTarget> target) {}
  // These let code that holds a plain Event learn its kind before casting it down.
  virtual bool IsUIEvent() const { return false; }
  virtual bool IsMouseEvent() const { return false; }
  virtual bool IsKeyboardEvent() const { return false; }

  // An event only the listeners of one world see (the error events of a
  // world's uncaught exceptions); null for every world.
  DOMWrapperWorld* world_only() const { return world_only_; }
  // The world is a bare pointer that the event does not keep alive.
  void SetWorldOnly(DOMWrapperWorld* world) { world_only_ = world; }

  // Dispatcher state.
  bool IsBeingDispatched() const { return dispatch_flag_; }
  bool PropagationStopped() const { return stop_propagation_; }
  bool ImmediatePropagationStopped() const {
    return stop_immediate_propagation_;
  }
  bool initialized() const { return initialized_; }
  // createEvent() events need initEvent() before they can be dispatched.
  void MarkUninitialized() { initialized_ = false; }
  // Create() with an init leaves this false; initEvent() also resets it to false.
  void SetTrusted(bool trusted) { is_trusted_ = trusted; }
  void SetTarget(scoped_refptr<EventTarget> target) {
    target_ = std::move(target);
  }
  void SetCurrentTarget(scoped_refptr<EventTarget> target) {
    current_target_ = std::move(target);
  }
  void SetEventPhase(Phase phase) { phase_ = phase; }
  // While this is set, initEvent() does nothing.
  void SetDispatchFlag(bool value) { dispatch_flag_ = value; }
  // Must be set back after the passive listener returns, or later listeners could not cancel the
  // event.
  void SetInPassiveListener(bool value) { in_passive_listener_ = value; }
  // Leaves the canceled flag alone, so defaultPrevented() keeps its answer.
  void ClearStopFlags() {
    stop_propagation_ = false;
    stop_immediate_propagation_ = false;
  }
  // Writable for whoever builds the path. While it is empty, composedPath() returns nothing.
  std::vector<PathEntry>& path() { return path_; }
  const std::vector<PathEntry>& path() const { return path_; }
  // Index of the path entry listeners currently run for.
  void SetCurrentPathIndex(size_t index) { current_path_index_ = index; }
  // Activation behaviour target found during dispatch.
  void SetCanceledFlag(bool value) { canceled_ = value; }

 protected:
  Event(const std::string& type, const EventInit& init);
  // Protected, so that an event cannot be deleted through an Event pointer from outside;
  // references decide its lifetime.
  ~Event() override;

 private:
  std::string type_;
  // Holds a reference, as do current_target_ and the path entries, so the targets outlive their
  // removal from the document while the event still points to them.
  scoped_refptr<EventTarget> target_;
  scoped_refptr<EventTarget> current_target_;
  std::vector<PathEntry> path_;
  size_t current_path_index_ = 0;
  Phase phase_ = Phase::kNone;
  double time_stamp_;
  bool bubbles_;
  bool cancelable_;
  bool composed_;
  bool is_trusted_ = false;
  // Set by preventDefault() or SetCanceledFlag(); the latter skips the cancelable and passive
  // checks.
  bool canceled_ = false;
  bool stop_propagation_ = false;
  bool stop_immediate_propagation_ = false;
  bool in_passive_listener_ = false;
  bool dispatch_flag_ = false;
  // True from the start for events made by Create(); only MarkUninitialized() clears it, and
  // initEvent() sets it again.
  bool initialized_ = true;
  DOMWrapperWorld* world_only_ = nullptr;
};

struct CustomEventInit : EventInit {};

// An event with one script value of the page's choosing. It inherits the protected constructors of
// Event, so Create() is still the way in.
class CustomEvent : public Event {
 public:
  static scoped_refptr<CustomEvent> Create(const std::string& type,
                                           const EventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  // Set by the bindings from the init dictionary or initCustomEvent.
  ScriptValueRef& detail() { return detail_; }
  const ScriptValueRef& detail() const { return detail_; }

 protected:
  using Event::Event;

 private:
  // Visited by Trace(), which keeps the value reachable as long as the event is.
  ScriptValueRef detail_;
};

struct UIEventInit : EventInit {
  // A strong reference: an init record keeps the window alive until it is destroyed or cleared.
  scoped_refptr<LocalDOMWindow> view;
  int detail = 0;
};

// The common base of the focus, mouse, keyboard and input events below, adding the window and a
// number whose meaning depends on the event type.
class UIEvent : public Event {
 public:
  static scoped_refptr<UIEvent> Create(const std::string& type,
                                       const UIEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  bool IsUIEvent() const override { return true; }
  LocalDOMWindow* view() const;
  int detail() const { return detail_; }
  // Zero unless a subclass has a button or key to report.
  virtual unsigned which() const { return 0; }

 protected:
  UIEvent(const std::string& type, const UIEventInit& init);
  ~UIEvent() override;

 private:
  scoped_refptr<LocalDOMWindow> view_;
  int detail_;
};

// Not derived from EventInit, so the mouse and keyboard records can inherit it beside UIEventInit
// without getting the flags twice. It also lets both share one modifier lookup.
struct ModifierInit {
  bool ctrl_key = false;
  bool shift_key = false;
  bool alt_key = false;
  bool meta_key = false;
};

struct FocusEventInit : UIEventInit {
  scoped_refptr<EventTarget> related_target;
};

class FocusEvent : public UIEvent {
 public:
  static scoped_refptr<FocusEvent> Create(const std::string& type,
                                          const FocusEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  EventTarget* relatedTarget() const override { return related_.get(); }
  // Changes the event in place, so relatedTarget() answers with the target set last.
  void SetRelatedTarget(scoped_refptr<EventTarget> t) override {
    related_ = std::move(t);
  }

 protected:
  FocusEvent(const std::string& type, const FocusEventInit& init);

 private:
  scoped_refptr<EventTarget> related_;
};

// The positions are doubles and may be fractional; the movements are whole numbers.
struct MouseEventInit : UIEventInit, ModifierInit {
  double screen_x = 0, screen_y = 0, client_x = 0, client_y = 0;
  int button = 0;
  unsigned buttons = 0;
  scoped_refptr<EventTarget> related_target;
  int movement_x = 0, movement_y = 0;
};

// Keeps the init record as its storage, except for the view and related target, which are held
// apart. Offsets and scroll are not in the record and read as zero until they are set.
class MouseEvent : public UIEvent {
 public:
  static scoped_refptr<MouseEvent> Create(const std::string& type,
                                          const MouseEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool IsMouseEvent() const override { return true; }
  EventTarget* relatedTarget() const override { return related_.get(); }
  void SetRelatedTarget(scoped_refptr<EventTarget> t) override {
    related_ = std::move(t);
  }
  double screenX() const { return init_.screen_x; }
  double screenY() const { return init_.screen_y; }
  double clientX() const { return init_.client_x; }
  double clientY() const { return init_.client_y; }
  // Another name for clientX(), as y() is for clientY().
  double x() const { return init_.client_x; }
  double y() const { return init_.client_y; }
  // Set by the input layer from its hit test.
  double offsetX() const { return offset_x_; }
  double offsetY() const { return offset_y_; }
  void SetOffset(double x, double y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  // Client position plus the scroll given to SetScroll(): 10 with a scroll of 200 gives 210. Until
  // SetScroll() is called it equals clientX().
  double pageX() const { return init_.client_x + scroll_x_; }
  double pageY() const { return init_.client_y + scroll_y_; }
  void SetScroll(double x, double y) {
    scroll_x_ = x;
    scroll_y_ = y;
  }
  bool ctrlKey() const { return init_.ctrl_key; }
  bool shiftKey() const { return init_.shift_key; }
  bool altKey() const { return init_.alt_key; }
  bool metaKey() const { return init_.meta_key; }
  int button() const { return init_.button; }
  unsigned buttons() const { return init_.buttons; }
  int movementX() const { return init_.movement_x; }
  int movementY() const { return init_.movement_y; }
  // One more than button(): 0 gives 1 and 2 gives 3, while -1 gives 0.
  unsigned which() const override { return init_.button + 1; }
  bool getModifierState(const std::string& key) const;

 protected:
  MouseEvent(const std::string& type, const MouseEventInit& init);

 private:
  // Its view and related_target are null after construction; use view() and relatedTarget().
  MouseEventInit init_;
  scoped_refptr<EventTarget> related_;
  double offset_x_ = 0, offset_y_ = 0, scroll_x_ = 0, scroll_y_ = 0;
};

struct WheelEventInit : MouseEventInit {
  double delta_x = 0, delta_y = 0, delta_z = 0;
  unsigned delta_mode = 0;
};

// A mouse event with scroll amounts on three axes; position, buttons and modifiers come from the
// base.
class WheelEvent : public MouseEvent {
 public:
  static scoped_refptr<WheelEvent> Create(const std::string& type,
                                          const WheelEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double deltaX() const { return delta_x_; }
  double deltaY() const { return delta_y_; }
  double deltaZ() const { return delta_z_; }
  unsigned deltaMode() const { return delta_mode_; }

 protected:
  WheelEvent(const std::string& type, const WheelEventInit& init);

 private:
  // No defaults here: the constructor must set all four, from an init whose own defaults are zero.
  double delta_x_, delta_y_, delta_z_;
  unsigned delta_mode_;
};

// The key and code are strings, while key_code and char_code are the older numeric forms that
// which() uses.
struct KeyboardEventInit : UIEventInit, ModifierInit {
  std::string key;
  std::string code;
  unsigned location = 0;
  bool repeat = false;
  bool is_composing = false;
  unsigned char_code = 0;
  unsigned key_code = 0;
};

// Reads its fields from the stored init record; only the view is taken from the base.
class KeyboardEvent : public UIEvent {
 public:
  static scoped_refptr<KeyboardEvent> Create(const std::string& type,
                                             const KeyboardEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool IsKeyboardEvent() const override { return true; }
  const std::string& key() const { return init_.key; }
  const std::string& code() const { return init_.code; }
  unsigned location() const { return init_.location; }
  bool ctrlKey() const { return init_.ctrl_key; }
  bool shiftKey() const { return init_.shift_key; }
  bool altKey() const { return init_.alt_key; }
  bool metaKey() const { return init_.meta_key; }
  bool repeat() const { return init_.repeat; }
  bool isComposing() const { return init_.is_composing; }
  unsigned charCode() const { return init_.char_code; }
  unsigned keyCode() const { return init_.key_code; }
  unsigned which() const override {
    // The key code wins if it is not zero: 13 gives 13, while key code 0 with character code 97
    // gives 97.
    return init_.key_code ? init_.key_code : init_.char_code;
  }
  bool getModifierState(const std::string& key) const;

 protected:
  KeyboardEvent(const std::string& type, const KeyboardEventInit& init);

 private:
  KeyboardEventInit init_;
};

struct InputEventInit : UIEventInit {
  // No value and an empty string are different: an edit without text can leave this unset.
  std::optional<std::string> data;
  bool is_composing = false;
  std::string input_type;
};

// Tells of a change to editable text: the kind of change in inputType() and the text, if there is
// one, in data().
class InputEvent : public UIEvent {
 public:
  static scoped_refptr<InputEvent> Create(const std::string& type,
                                          const InputEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::optional<std::string>& data() const { return data_; }
  bool isComposing() const { return is_composing_; }
  const std::string& inputType() const { return input_type_; }

 protected:
  InputEvent(const std::string& type, const InputEventInit& init);

 private:
  std::optional<std::string> data_;
  bool is_composing_;
  std::string input_type_;
};

// Holds references to the source and the ports, so it is passed by value and moved into the event
// rather than copied again.
struct MessageEventInit : EventInit {
  std::string origin;
  std::string last_event_id;
  // A window or a port; null when the message came from elsewhere.
  scoped_refptr<EventTarget> source;
  // MessagePort objects.
  std::vector<scoped_refptr<EventTarget>> ports;
};

// data: a script value, or serialized bytes to deserialize in the world of
// whoever reads it (messages between frames and ports).
class MessageEvent : public Event {
 public:
  static scoped_refptr<MessageEvent> Create(const std::string& type,
                                            MessageEventInit init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  // A writable reference: the value is put in after creation.
  ScriptValueRef& data() { return data_; }
  // Serialized data (V8's serializer format); used when no script value is
  // set. Each world deserializes it once, into its own value.
  std::vector<uint8_t>& serialized_data() { return serialized_; }
  // Makes an empty slot on the first request for a world and returns the same one later. The
  // caller fills it. The slot is allocated on its own, so the reference stays good when other
  // worlds are added.
  ScriptValueRef& DataForWorld(DOMWrapperWorld* world) {
    auto& slot = per_world_data_[world];
    if (!slot)
      slot = std::make_unique<ScriptValueRef>();
    return *slot;
  }
  const std::string& origin() const { return init_.origin; }
  const std::string& lastEventId() const { return init_.last_event_id; }
  EventTarget* source() const { return init_.source.get(); }
  const std::vector<scoped_refptr<EventTarget>>& ports() const {
    return init_.ports;
  }

 protected:
  MessageEvent(const std::string& type, MessageEventInit init);
  ~MessageEvent() override;

 private:
  MessageEventInit init_;
  ScriptValueRef data_;
  std::vector<uint8_t> serialized_;
  // Keyed by bare pointers, which do not keep the worlds alive.
  std::map<DOMWrapperWorld*, std::unique_ptr<ScriptValueRef>> per_world_data_;
};

struct ErrorEventInit : EventInit {
  std::string message;
  std::string filename;
  unsigned lineno = 0;
  unsigned colno = 0;
};

// Reports a script error: the message and place as plain data from the init, and the thrown value
// as a script value.
class ErrorEvent : public Event {
 public:
  static scoped_refptr<ErrorEvent> Create(const std::string& type,
                                          const ErrorEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  const std::string& message() const { return init_.message; }
  const std::string& filename() const { return init_.filename; }
  unsigned lineno() const { return init_.lineno; }
  unsigned colno() const { return init_.colno; }
  // Writable, for the thrown value to be set after creation; Trace() visits it.
  ScriptValueRef& error() { return error_; }

 protected:
  ErrorEvent(const std::string& type, const ErrorEventInit& init);

 private:
  ErrorEventInit init_;
  ScriptValueRef error_;
};

// Carries a history state in the same two forms as a message: a script value, or serialized bytes
// with a value for each world.
class PopStateEvent : public Event {
 public:
  static scoped_refptr<PopStateEvent> Create(const std::string& type,
                                             const EventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  ScriptValueRef& state() { return state_; }
  std::vector<uint8_t>& serialized_state() { return serialized_; }
  // Works as DataForWorld() does: an empty slot at first, then the same slot on later calls, so
  // one world's object is not handed to another.
  ScriptValueRef& StateForWorld(DOMWrapperWorld* world) {
    auto& slot = per_world_state_[world];
    if (!slot)
      slot = std::make_unique<ScriptValueRef>();
    return *slot;
  }

 protected:
  using Event::Event;

 private:
  ScriptValueRef state_;
  std::vector<uint8_t> serialized_;
  std::map<DOMWrapperWorld*, std::unique_ptr<ScriptValueRef>> per_world_state_;
};

// Both addresses are plain strings, stored as given without being parsed or compared.
struct HashChangeEventInit : EventInit {
  std::string old_url;
  std::string new_url;
};

// Holds copies of the addresses before and after the change, so it does not depend on the window's
// current location. It has no script values and needs no Trace() of its own.
class HashChangeEvent : public Event {
 public:
  static scoped_refptr<HashChangeEvent> Create(const std::string& type,
                                               const HashChangeEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& oldURL() const { return old_url_; }
  const std::string& newURL() const { return new_url_; }

 protected:
  HashChangeEvent(const std::string& type, const HashChangeEventInit& init);

 private:
  std::string old_url_;
  std::string new_url_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTS_EVENT_H_
