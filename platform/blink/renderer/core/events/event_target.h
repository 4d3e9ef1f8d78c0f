#ifndef BLINK_RENDERER_CORE_EVENTS_EVENT_TARGET_H_
#define BLINK_RENDERER_CORE_EVENTS_EVENT_TARGET_H_

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class AbortSignal;
class DOMWrapperWorld;
class Event;
class EventTarget;
class ExceptionState;
class LocalDOMWindow;
class Node;

// A callback registered on a target. Script listeners (bindings) remember
// the world they were added from and run there.
class EventListener {
 public:
  enum class Kind { kNative, kScript, kHandlerAttribute };

  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;

  void AddRef() const { ++ref_count_; }
  void Release() const {
    if (--ref_count_ == 0)
      delete this;
  }

  virtual Kind kind() const { return Kind::kNative; }
  // Runs the listener. Exceptions it throws are reported (to the window's
  // error handling), never propagated to the dispatcher.
  virtual void Invoke(Event& event, EventTarget& current_target) = 0;
  // Whether `other` names the same callback (the duplicate test of
  // addEventListener and the match of removeEventListener).
  virtual bool Matches(const EventListener& other) const {
    return &other == this;
  }
  // The world of a script listener; null for native ones.
  virtual DOMWrapperWorld* world() const { return nullptr; }
  virtual void Trace(ScriptWrappableVisitor& visitor) const {}

 protected:
  EventListener() = default;
  virtual ~EventListener() = default;

 private:
  mutable int ref_count_ = 0;
};

struct AddEventListenerOptions {
  bool capture = false;
  bool once = false;
  // Unset: passive only for the scroll-blocking events on window/document
  // level targets, as browsers do.
  std::optional<bool> passive;
  scoped_refptr<AbortSignal> signal;
};

struct RegisteredEventListener {
  std::string type;
  scoped_refptr<EventListener> listener;
  bool capture = false;
  bool once = false;
  bool passive = false;
  // Set when removed, so a dispatch that copied the list skips it.
  bool removed = false;
};

// The DOM's dispatch algorithm: path with shadow retargeting, capture,
// target, bubble, activation behaviour. Iterative over the path.
class EventDispatcher {
 public:
  // Returns false when the event was cancelled.
  static bool Dispatch(EventTarget& target, Event& event);
};

// Something events can be dispatched to: nodes, windows, abort signals,
// message ports...
class EventTarget : public ScriptWrappable {
 public:
  // Returns false when nothing was added (a duplicate, or an aborted signal).
  bool addEventListener(const std::string& type,
                        scoped_refptr<EventListener> listener,
                        const AddEventListenerOptions& options);
  bool addEventListener(const std::string& type,
                        scoped_refptr<EventListener> listener,
                        bool capture = false);
  void removeEventListener(const std::string& type,
                           const EventListener* listener,
                           bool capture);
  // Dispatches an untrusted event from script. Returns false when a
  // listener cancelled it.
  bool dispatchEventForBindings(Event* event, ExceptionState& es);
  // Dispatches an event made by the engine (isTrusted true).
  bool DispatchEvent(Event& event);

  // The event handler attribute/property (onclick...): one listener per
  // type and world, kept at its position in the listener list when
  // replaced. Null `listener` removes it.
  void SetAttributeEventListener(const std::string& type,
                                 scoped_refptr<EventListener> listener,
                                 DOMWrapperWorld* world);
  EventListener* GetAttributeEventListener(const std::string& type,
                                           DOMWrapperWorld* world) const;

  bool HasEventListeners() const { return !listeners_.empty(); }
  bool HasEventListeners(const std::string& type) const;

  virtual Node* ToNode() { return nullptr; }
  virtual LocalDOMWindow* ToLocalDOMWindow() { return nullptr; }
  // The next target on the event's path ("get the parent"), or null.
  virtual EventTarget* GetParentForEvent(Event& event) { return nullptr; }
  // Runs after a dispatch's path reached this target (activation
  // behaviour: link clicks, checkbox toggles, form submission...).
  virtual bool HasActivationBehavior() const { return false; }
  virtual void LegacyPreActivationBehavior() {}
  virtual void LegacyCanceledActivationBehavior() {}
  virtual void ActivationBehavior(Event& event) {}
  // Dispatch steps for the target's own defaults once listeners ran.
  virtual void DefaultEventHandler(Event& event) {}

  // Used by the dispatcher.
  std::vector<RegisteredEventListener>& listeners() { return listeners_; }
  void Trace(ScriptWrappableVisitor& visitor) const override;

 protected:
  EventTarget() = default;
  ~EventTarget() override;

  // Passive by default for this type on this target.
  virtual bool IsPassiveByDefault(const std::string& type) const {
    return false;
  }
  // A listener (or handler attribute) of `type` was added.
  virtual void AddedEventListener(const std::string& type) {}

 private:
  std::vector<RegisteredEventListener> listeners_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTS_EVENT_TARGET_H_
