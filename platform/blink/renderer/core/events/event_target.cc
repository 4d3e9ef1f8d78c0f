/*
 * Keeps the listener list of an event target and runs the DOM dispatch algorithm over it.
 * Registration and removal edit the list, identifying an entry by type, capture flag and listener,
 * while handler attributes have their own slot per type and world. A dispatch first builds the
 * event's path from the target up through its parents, then walks it downwards for capture
 * listeners and upwards for the rest, and finally runs activation and default handling unless the
 * event was cancelled. Listeners can change the list while it runs, so each step works on a copy
 * and checks it against the live list.
 */
#include "blink/renderer/core/events/event_target.h"

#include <algorithm>

#include "blink/renderer/core/dom/abort_signal.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

EventTarget::~EventTarget() = default;

void EventTarget::Trace(ScriptWrappableVisitor& visitor) const {
  for (const RegisteredEventListener& l : listeners_)
    l.listener->Trace(visitor);
}

// Shorthand that leaves once, passive and signal at their defaults.
bool EventTarget::addEventListener(const std::string& type,
                                   scoped_refptr<EventListener> listener,
                                   bool capture) {
  AddEventListenerOptions options;
  options.capture = capture;
  return addEventListener(type, std::move(listener), options);
}

// Returns true only if a new entry was stored. A null listener, an already aborted signal or a
// duplicate gives false and leaves the list as it was.
bool EventTarget::addEventListener(const std::string& type,
                                   scoped_refptr<EventListener> listener,
                                   const AddEventListenerOptions& options) {
  if (!listener)
    return false;
  if (options.signal && options.signal->aborted())
    return false;
  // once and passive are not compared: adding the same listener again with other options is still
  // a duplicate, and the first registration keeps its options. Handler attributes are passed over,
  // so they never block an ordinary listener.
  for (const RegisteredEventListener& l : listeners_) {
    if (!l.removed && l.type == type && l.capture == options.capture &&
        l.listener->kind() != EventListener::Kind::kHandlerAttribute &&
        l.listener->Matches(*listener))
      return false;
  }
  RegisteredEventListener entry;
  entry.type = type;
  entry.listener = listener;
  entry.capture = options.capture;
  entry.once = options.once;
  // An explicit passive value, even false, wins; the default for the type applies only when the
  // caller left it unset.
  entry.passive = options.passive.value_or(IsPassiveByDefault(type));
  listeners_.push_back(std::move(entry));
  AddedEventListener(type);
  if (options.signal) {
    // Aborting removes the listener; the signal holds this target weakly
    // through the algorithm's own reference for the signal's lifetime.
    scoped_refptr<EventTarget> self(this);
    bool capture = options.capture;
    EventListener* raw = listener.get();
    scoped_refptr<EventListener> keep = listener;
    // Removal goes by type, listener and capture, so if the listener is already gone when the
    // signal aborts, the call finds no match and does nothing.
    options.signal->AddAlgorithm([self, type, capture, keep]() {
      self->removeEventListener(type, keep.get(), capture);
    });
    (void)raw;
  }
  return true;
}

void EventTarget::removeEventListener(const std::string& type,
                                      const EventListener* listener,
                                      bool capture) {
  if (!listener)
    return;
  // At most one entry can match because addEventListener refuses duplicates. The loop must return
  // right after erase, which invalidates the iterator.
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (!it->removed && it->type == type && it->capture == capture &&
        it->listener->kind() != EventListener::Kind::kHandlerAttribute &&
        it->listener->Matches(*listener)) {
      it->removed = true;
      listeners_.erase(it);
      return;
    }
  }
}

// Sets, replaces or, with a null listener, clears the handler attribute for one type and world.
// The slot is found again through the listener's own world, so that should be the same as the
// world passed in.
void EventTarget::SetAttributeEventListener(
    const std::string& type, scoped_refptr<EventListener> listener,
    DOMWrapperWorld* world) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->type == type &&
        it->listener->kind() == EventListener::Kind::kHandlerAttribute &&
        it->listener->world() == world) {
      if (listener) {
        // Replacing in place keeps the handler's position among the other listeners, and
        // AddedEventListener is not called again because the type already had an entry.
        it->listener = std::move(listener);
      } else {
        it->removed = true;
        listeners_.erase(it);
      }
      return;
    }
  }
  if (!listener)
    return;
  RegisteredEventListener entry;
  entry.type = type;
  entry.listener = std::move(listener);
  listeners_.push_back(std::move(entry));
  AddedEventListener(type);
}

EventListener* EventTarget::GetAttributeEventListener(
    const std::string& type, DOMWrapperWorld* world) const {
  for (const RegisteredEventListener& l : listeners_) {
    if (l.type == type &&
        l.listener->kind() == EventListener::Kind::kHandlerAttribute &&
        l.listener->world() == world)
      return l.listener.get();
  }
  return nullptr;
}

// Counts handler attributes as well as ordinary listeners, in either phase.
bool EventTarget::HasEventListeners(const std::string& type) const {
  for (const RegisteredEventListener& l : listeners_) {
    if (l.type == type)
      return true;
  }
  return false;
}

// Entry point for script. False means either that the event was cancelled or that an exception was
// raised, so callers need to look at the exception state to tell them apart.
bool EventTarget::dispatchEventForBindings(Event* event, ExceptionState& es) {
  if (!event) {
    es.ThrowTypeError("parameter 1 is not of type 'Event'.");
    return false;
  }
  if (event->IsBeingDispatched() || !event->initialized()) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The event is already being dispatched.");
    return false;
  }
  // Done only after the checks above, so a rejected call leaves the trusted flag of an event in
  // flight untouched.
  event->SetTrusted(false);
  return EventDispatcher::Dispatch(*this, *event);
}

// Entry point for engine code: the trusted flag stays as it is, and an event already in flight is
// refused with false instead of an exception.
bool EventTarget::DispatchEvent(Event& event) {
  if (event.IsBeingDispatched())
    return false;
  return EventDispatcher::Dispatch(*this, event);
}

// --- the dispatch algorithm --------------------------------------------------------

namespace {

Node* AsNode(EventTarget* target) {
  return target ? target->ToNode() : nullptr;
}

// "Retarget A against B": A's ancestor (through hosts) in B's tree.
EventTarget* Retarget(EventTarget* a, EventTarget* b) {
  // Climbs from a to the host of its shadow tree until it reaches a node that b may see. For a
  // node inside leaf's shadow tree and b outside it, the result is leaf; with b inside the same
  // tree it is the node itself. If b is not a node, the climb goes on to the outermost host. If a
  // is not a node, it is returned unchanged.
  Node* node = AsNode(a);
  while (node) {
    Node& root = node->TreeRoot();
    if (!root.IsShadowRoot())
      return node;
    Node* b_node = AsNode(b);
    if (b_node && root.IsShadowIncludingInclusiveAncestorOf(*b_node))
      return node;
    node = static_cast<ShadowRoot&>(root).host();
  }
  return a;
}

// Runs one target's listeners for one pass. At a target both passes come here, so its capture
// listeners run before its other ones, whatever their registration order.
void InvokeListeners(EventTarget& target, Event& event, bool capture_phase,
                     bool at_target) {
  // Listeners added during the dispatch do not run; removed ones are
  // skipped (the copy keeps a reference to each entry's listener).
  std::vector<RegisteredEventListener> copy = target.listeners();
  scoped_refptr<EventTarget> protect(&target);
  for (RegisteredEventListener& entry : copy) {
    // Tested before each listener, so stopImmediatePropagation takes effect at the very next one,
    // while stopPropagation alone is handled by the caller between path entries.
    if (event.ImmediatePropagationStopped())
      break;
    if (entry.type != event.type())
      continue;
    // Errors of one world are events of that world only.
    if (event.world_only() && entry.listener->world() != event.world_only())
      continue;
    if (!at_target && entry.capture != capture_phase)
      continue;
    if (at_target && entry.capture != capture_phase)
      continue;
    // Still registered?
    bool present = false;
    for (const RegisteredEventListener& live : target.listeners()) {
      if (live.listener == entry.listener && live.capture == entry.capture &&
          live.type == entry.type) {
        present = true;
        break;
      }
    }
    if (!present)
      continue;
    // Removed before the call, so a listener that dispatches the same type again from within does
    // not run a second time.
    if (entry.once)
      target.removeEventListener(entry.type, entry.listener.get(),
                                 entry.capture);
    // The flag covers just this call, so one passive listener does not affect the next listener's
    // preventDefault.
    event.SetInPassiveListener(entry.passive);
    entry.listener->Invoke(event, target);
    event.SetInPassiveListener(false);
  }
}

// Sets the event's target, related target and current target for path
// entry `i`; true when the entry is at (a retargeted) target.
bool EnterPathEntry(Event& event, size_t i) {
  auto& path = event.path();
  EventTarget* shadow_target = nullptr;
  // Finds the closest entry at or below i that has its own adjusted target; this is the target as
  // seen from entry i. For a path of in, shadow root, leaf, entry 1 has none and falls back to in,
  // while entry 2 yields leaf. The search always succeeds because entry 0 is the target itself.
  for (size_t j = i + 1; j-- > 0;) {
    if (path[j].shadow_adjusted_target) {
      shadow_target = path[j].shadow_adjusted_target.get();
      break;
    }
  }
  event.SetTarget(shadow_target);
  event.SetRelatedTarget(path[i].related_target);
  event.SetCurrentTarget(path[i].invocation_target);
  event.SetCurrentPathIndex(i);
  return path[i].shadow_adjusted_target != nullptr;
}

}  // namespace

// Returns false if the event ended up cancelled. The references taken first keep the target and
// the event alive even if a listener drops the last other one.
bool EventDispatcher::Dispatch(EventTarget& target_ref, Event& event) {
  scoped_refptr<EventTarget> target(&target_ref);
  scoped_refptr<Event> protect(&event);
  event.SetDispatchFlag(true);
  event.path().clear();

  EventTarget* related = Retarget(event.relatedTarget(), target.get());
  // Saved because each path entry overwrites the event's related target with its own adjusted one;
  // it is put back at the end.
  scoped_refptr<EventTarget> original_related(event.relatedTarget());
  // Activation: a click on something with activation behaviour (or an
  // ancestor of it).
  EventTarget* activation_target = nullptr;
  // The type alone is not enough: a plain event named "click" triggers no activation behaviour.
  bool is_activation_event = event.type() == "click" && event.IsMouseEvent();
  if (is_activation_event && target->HasActivationBehavior())
    activation_target = target.get();

  auto append = [&](EventTarget* invocation, bool shadow_adjusted,
                    EventTarget* adjusted_target, EventTarget* rel) {
    Event::PathEntry entry;
    entry.invocation_target = invocation;
    Node* n = AsNode(invocation);
    entry.invocation_target_in_shadow_tree = n && n->IsInShadowTree();
    entry.shadow_adjusted_target = adjusted_target;
    entry.related_target = rel;
    if (n && n->IsShadowRoot() &&
        static_cast<ShadowRoot*>(n)->mode() == ShadowRoot::Mode::kClosed)
      entry.root_of_closed_tree = true;
    event.path().push_back(std::move(entry));
  };

  append(target.get(), true, target.get(), related);
  // The event is passed along so that a parent can depend on it; a null parent ends the path.
  EventTarget* parent = target->GetParentForEvent(event);
  // Bounded by the tree, walked iteratively.
  while (parent) {
    EventTarget* rel = Retarget(event.relatedTarget(), parent);
    Node* parent_node = AsNode(parent);
    Node* target_node = AsNode(target.get());
    bool parent_is_window = parent->ToLocalDOMWindow() != nullptr;
    // A parent in the target's own tree, or the window, sees the target unchanged, so it gets no
    // adjusted target of its own.
    if (parent_is_window ||
        (parent_node && target_node &&
         target_node->TreeRoot().IsShadowIncludingInclusiveAncestorOf(
             *parent_node))) {
      // The first match on the way up wins, so one click activates at most one object.
      if (is_activation_event && !activation_target &&
          parent->HasActivationBehavior())
        activation_target = parent;
      append(parent, false, nullptr, rel);
    } else if (parent == rel) {
      parent = nullptr;
      break;
    } else {
      EventTarget* adjusted = Retarget(target.get(), parent);
      if (is_activation_event && !activation_target &&
          parent->HasActivationBehavior())
        activation_target = parent;
      append(parent, true, adjusted, rel);
    }
    parent = parent->GetParentForEvent(event);
  }

  // Runs before any listener so that click listeners already see the new state, such as a toggled
  // checkbox. It is confirmed or undone after the walk.
  if (activation_target)
    activation_target->LegacyPreActivationBehavior();

  auto& path = event.path();
  // Capturing: from the top down.
  for (size_t i = path.size(); i-- > 0;) {
    Event::PathEntry& entry = path[i];
    bool at_target = EnterPathEntry(event, i);
    event.SetEventPhase(at_target ? Event::Phase::kAtTarget
                                  : Event::Phase::kCapturing);
    // Once propagation is stopped, later entries are still entered but their listeners are not
    // called, in this pass and in the next.
    if (!event.PropagationStopped())
      InvokeListeners(*entry.invocation_target, event, true, at_target);
  }
  // Target and bubbling: from the bottom up.
  for (size_t i = 0; i < path.size(); ++i) {
    Event::PathEntry& entry = path[i];
    bool at_target = EnterPathEntry(event, i);
    if (at_target) {
      event.SetEventPhase(Event::Phase::kAtTarget);
    } else {
      // Without bubbling, only entries at a target get this second pass.
      if (!event.bubbles())
        continue;
      event.SetEventPhase(Event::Phase::kBubbling);
    }
    if (!event.PropagationStopped())
      InvokeListeners(*entry.invocation_target, event, false, at_target);
  }

  // The per-dispatch state is reset before activation and default handling, which therefore run
  // with no current target.
  event.SetEventPhase(Event::Phase::kNone);
  event.SetCurrentTarget(nullptr);
  event.SetDispatchFlag(false);
  event.ClearStopFlags();
  // A target inside a shadow tree is not revealed after the dispatch.
  if (Node* n = AsNode(event.target())) {
    if (n->IsInShadowTree())
      event.SetTarget(nullptr);
  }
  if (activation_target) {
    if (!event.defaultPrevented())
      activation_target->ActivationBehavior(event);
    else
      activation_target->LegacyCanceledActivationBehavior();
  }
  if (!event.defaultPrevented()) {
    // The engine's own defaults, target first then ancestors.
    for (auto& entry : path) {
      // A non-bubbling event gets only the target's own default handler.
      entry.invocation_target->DefaultEventHandler(event);
      if (!event.bubbles())
        break;
    }
  }
  // Read after activation and the default handlers, and before the path is emptied for the next
  // dispatch.
  bool not_canceled = !event.defaultPrevented();
  path.clear();
  event.SetRelatedTarget(original_related);
  return not_canceled;
}

}  // namespace blink
