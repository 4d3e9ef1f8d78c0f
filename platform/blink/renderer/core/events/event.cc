/*
 * Implements the base event and its subclasses: creation, the state scripts can change, the
 * composed path, and tracing of the script objects an event refers to. The Create functions copy
 * an init record into a new event, whose constructor stamps the time. Subclasses with traced
 * references of their own extend Trace and call the base version first, so that the targets and
 * the path are reached too.
 */
#include "blink/renderer/core/events/event.h"

#include <chrono>

#include "base/time/time.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {

// The monotonic clock windows take their time origin from; the bindings
// give scripts the time stamp relative to their window's origin.
double NowMs() {
  return (base::TimeTicks::Now() - base::TimeTicks()).InMillisecondsF();
}

// Names are compared exactly, case included; a name other than these four reports false.
bool ModifierState(const ModifierInit& m, const std::string& key) {
  if (key == "Control")
    return m.ctrl_key;
  if (key == "Shift")
    return m.shift_key;
  if (key == "Alt")
    return m.alt_key;
  if (key == "Meta")
    return m.meta_key;
  return false;
}

}  // namespace

// The time stamp is when the event was made, not when it is dispatched. The event starts
// untrusted.
Event::Event(const std::string& type, const EventInit& init)
    : type_(type),
      time_stamp_(NowMs()),
      bubbles_(init.bubbles),
      cancelable_(init.cancelable),
      composed_(init.composed) {}

Event::~Event() = default;

scoped_refptr<Event> Event::Create(const std::string& type,
                                   const EventInit& init) {
  return scoped_refptr<Event>(new Event(type, init));
}

// Unlike the overload above, this marks the event as trusted. It leaves composed at false.
scoped_refptr<Event> Event::Create(const std::string& type, bool bubbles,
                                   bool cancelable) {
  EventInit init;
  init.bubbles = bubbles;
  init.cancelable = cancelable;
  scoped_refptr<Event> event = Create(type, init);
  event->SetTrusted(true);
  return event;
}

void Event::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(target_.get());
  visitor.Trace(current_target_.get());
  // The path holds references to targets in several trees, so its entries are visited as well as
  // the two current targets.
  for (const PathEntry& entry : path_) {
    visitor.Trace(entry.invocation_target.get());
    visitor.Trace(entry.shadow_adjusted_target.get());
    visitor.Trace(entry.related_target.get());
  }
  // Asked through the virtual getter, so the related target of focus and mouse events is visited
  // here and those classes need no Trace for it.
  if (EventTarget* related = relatedTarget())
    visitor.Trace(related);
}

void Event::preventDefault() {
  // The call is silently ignored when the event cannot be canceled or while a passive listener
  // runs.
  if (cancelable_ && !in_passive_listener_)
    canceled_ = true;
}

void Event::initEvent(const std::string& type, bool bubbles, bool cancelable) {
  // An event in the middle of dispatch must not change its type or flags, so the call does nothing
  // then.
  if (dispatch_flag_)
    return;
  initialized_ = true;
  stop_propagation_ = false;
  stop_immediate_propagation_ = false;
  canceled_ = false;
  // An event initialized again is no longer a trusted one, even if the engine made it. The
  // composed flag and the time stamp keep their values.
  is_trusted_ = false;
  target_ = nullptr;
  type_ = type;
  bubbles_ = bubbles;
  cancelable_ = cancelable;
}

std::vector<scoped_refptr<EventTarget>> Event::composedPath() const {
  // Entries inside closed shadow trees that the current target is not in
  // stay hidden.
  std::vector<scoped_refptr<EventTarget>> out;
  // Without a current target there is no viewpoint to judge visibility from, so the result is
  // empty.
  if (path_.empty() || !current_target_)
    return out;
  // Null when the current target is not a node; then entries inside a closed tree are all hidden.
  Node* current = current_target_->ToNode();
  for (const PathEntry& entry : path_) {
    Node* node = entry.invocation_target->ToNode();
    bool hidden = false;
    // Walks outward from shadow root to host, since an open tree may itself sit in a closed one.
    // With a button in a closed tree, a listener on the host's document sees the host but neither
    // the button nor its shadow root. An entry that is not a node skips the loop and stays
    // visible.
    for (Node* n = node; n && !hidden;) {
      Node& root = n->TreeRoot();
      if (!root.IsShadowRoot())
        break;
      auto& shadow = static_cast<ShadowRoot&>(root);
      if (shadow.mode() == ShadowRoot::Mode::kClosed &&
          (!current || !shadow.IsShadowIncludingInclusiveAncestorOf(*current)))
        hidden = true;
      n = shadow.host();
    }
    if (!hidden)
      out.push_back(entry.invocation_target);
  }
  return out;
}

// --- subclasses --------------------------------------------------------------

scoped_refptr<CustomEvent> CustomEvent::Create(const std::string& type,
                                               const EventInit& init) {
  // The init has no detail, so detail_ starts out empty and is filled through detail().
  return scoped_refptr<CustomEvent>(new CustomEvent(type, init));
}

void CustomEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(detail_);
}

UIEvent::UIEvent(const std::string& type, const UIEventInit& init)
    : Event(type, init), view_(init.view), detail_(init.detail) {}

UIEvent::~UIEvent() = default;

scoped_refptr<UIEvent> UIEvent::Create(const std::string& type,
                                       const UIEventInit& init) {
  return scoped_refptr<UIEvent>(new UIEvent(type, init));
}

void UIEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(view_.get());
}

LocalDOMWindow* UIEvent::view() const {
  return view_.get();
}

FocusEvent::FocusEvent(const std::string& type, const FocusEventInit& init)
    : UIEvent(type, init), related_(init.related_target) {}

scoped_refptr<FocusEvent> FocusEvent::Create(const std::string& type,
                                             const FocusEventInit& init) {
  return scoped_refptr<FocusEvent>(new FocusEvent(type, init));
}

MouseEvent::MouseEvent(const std::string& type, const MouseEventInit& init)
    : UIEvent(type, init), init_(init), related_(init.related_target) {
  // The view and related target already live in view_ and related_. Trace does not visit init_,
  // and SetRelatedTarget changes only related_, so copies left here would be untraced and could go
  // stale.
  init_.related_target = nullptr;
  init_.view = nullptr;
}

scoped_refptr<MouseEvent> MouseEvent::Create(const std::string& type,
                                             const MouseEventInit& init) {
  return scoped_refptr<MouseEvent>(new MouseEvent(type, init));
}

bool MouseEvent::getModifierState(const std::string& key) const {
  return ModifierState(init_, key);
}

WheelEvent::WheelEvent(const std::string& type, const WheelEventInit& init)
    : MouseEvent(type, init),
      delta_x_(init.delta_x),
      delta_y_(init.delta_y),
      delta_z_(init.delta_z),
      delta_mode_(init.delta_mode) {}

scoped_refptr<WheelEvent> WheelEvent::Create(const std::string& type,
                                             const WheelEventInit& init) {
  return scoped_refptr<WheelEvent>(new WheelEvent(type, init));
}

KeyboardEvent::KeyboardEvent(const std::string& type,
                             const KeyboardEventInit& init)
    : UIEvent(type, init), init_(init) {
  // As for mouse events, view_ of the base holds the window and the record's second reference is
  // dropped.
  init_.view = nullptr;
}

scoped_refptr<KeyboardEvent> KeyboardEvent::Create(
    const std::string& type, const KeyboardEventInit& init) {
  return scoped_refptr<KeyboardEvent>(new KeyboardEvent(type, init));
}

bool KeyboardEvent::getModifierState(const std::string& key) const {
  return ModifierState(init_, key);
}

InputEvent::InputEvent(const std::string& type, const InputEventInit& init)
    : UIEvent(type, init),
      data_(init.data),
      is_composing_(init.is_composing),
      input_type_(init.input_type) {}

scoped_refptr<InputEvent> InputEvent::Create(const std::string& type,
                                             const InputEventInit& init) {
  return scoped_refptr<InputEvent>(new InputEvent(type, init));
}

// The base is built first and copies only the EventInit part, so the record is still whole when it
// is then moved into init_.
MessageEvent::MessageEvent(const std::string& type, MessageEventInit init)
    : Event(type, init), init_(std::move(init)) {}

MessageEvent::~MessageEvent() = default;

scoped_refptr<MessageEvent> MessageEvent::Create(const std::string& type,
                                                 MessageEventInit init) {
  return scoped_refptr<MessageEvent>(new MessageEvent(type, std::move(init)));
}

void MessageEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(data_);
  // Worlds hold separate deserialized values, so visiting data_ alone would miss them. The
  // serialized bytes hold no script references and need no visit.
  for (const auto& [world, value] : per_world_data_)
    visitor.Trace(*value);
  visitor.Trace(init_.source.get());
  // The ports and the source stay in init_, unlike the view of mouse events, so they are visited
  // there.
  for (const auto& port : init_.ports)
    visitor.Trace(port.get());
}

// The thrown value is not part of the init; it is set afterwards through error().
ErrorEvent::ErrorEvent(const std::string& type, const ErrorEventInit& init)
    : Event(type, init), init_(init) {}

scoped_refptr<ErrorEvent> ErrorEvent::Create(const std::string& type,
                                             const ErrorEventInit& init) {
  return scoped_refptr<ErrorEvent>(new ErrorEvent(type, init));
}

void ErrorEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(error_);
}

// The state is attached after creation, as a script value or as serialized bytes.
scoped_refptr<PopStateEvent> PopStateEvent::Create(const std::string& type,
                                                   const EventInit& init) {
  return scoped_refptr<PopStateEvent>(new PopStateEvent(type, init));
}

void PopStateEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(state_);
  // Values made for single worlds are held only by this map and must be visited as well.
  for (const auto& [world, value] : per_world_state_)
    visitor.Trace(*value);
}

HashChangeEvent::HashChangeEvent(const std::string& type,
                                 const HashChangeEventInit& init)
    : Event(type, init), old_url_(init.old_url), new_url_(init.new_url) {}

scoped_refptr<HashChangeEvent> HashChangeEvent::Create(
    const std::string& type, const HashChangeEventInit& init) {
  return scoped_refptr<HashChangeEvent>(new HashChangeEvent(type, init));
}

}  // namespace blink
