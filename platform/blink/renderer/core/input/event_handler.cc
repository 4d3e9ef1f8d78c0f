/*
 * Turns the platform's mouse, wheel and key records into DOM events for one frame, then carries
 * out the default action unless the page cancelled it. An incoming record is first offered to
 * whatever may claim it: an interceptor, a pointer lock, an open select list, a running drag, or
 * an iframe under the pointer or in focus, whose own handler then gets it with translated
 * coordinates. The press, hover and selection state kept between calls pairs a release with its
 * press. Page listeners run inside the dispatches, so elements are held by reference and checked
 * again for connection and focus afterwards.
 */
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/input/event_handler.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/pointer_event.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/editing/text_field_editor.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/pointer_lock/pointer_lock.h"
#include "blink/renderer/core/input/drag_input.h"
#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"
#include "ui/events/keycodes/dom/keycode_converter.h"

namespace blink {

namespace {

using Type = WebInputEvent::Type;

// How far the arrow keys scroll, and how much of the viewport a page key
// keeps in view.
constexpr int kArrowScrollStep = 40;
// The share of the viewport that one page step moves: in a view 800 high a step is 700, so 100 of
// the old content stays visible. Wheel events counted in pages use it too.
constexpr double kPageScrollFraction = 0.875;

// Builds the DOM `buttons` mask of what is held down. Its bits are not in the order of the
// `button` numbers: right is 2 and middle is 4, so left and middle held together give 5.
unsigned ButtonsOf(int modifiers) {
  unsigned buttons = 0;
  if (modifiers & WebInputEvent::kLeftButtonDown) buttons |= 1;
  if (modifiers & WebInputEvent::kRightButtonDown) buttons |= 2;
  if (modifiers & WebInputEvent::kMiddleButtonDown) buttons |= 4;
  return buttons;
}

// A template because the mouse, wheel and keyboard inits are separate types that share these four
// field names.
template <typename Init>
void SetModifiers(Init& init, int modifiers) {
  init.shift_key = modifiers & WebInputEvent::kShiftKey;
  init.ctrl_key = modifiers & WebInputEvent::kControlKey;
  init.alt_key = modifiers & WebInputEvent::kAltKey;
  init.meta_key = modifiers & WebInputEvent::kMetaKey;
}

// What every mouse event (and the wheel's) of the page takes from the
// platform's record.
template <typename Init>
void FillMouseInit(Init& init, const WebMouseEvent& event,
                   LocalDOMWindow* view) {
  // Composed events cross shadow tree boundaries. The client position is the widget position as it
  // stands, so for an iframe it must have been made relative to the iframe's box by Subframe; the
  // screen position is left alone there and stays the same in nested frames.
  init.composed = true;
  init.view = view;
  gfx::PointF p = event.PositionInWidget();
  gfx::PointF s = event.PositionInScreen();
  init.client_x = p.x();
  init.client_y = p.y();
  init.screen_x = s.x();
  init.screen_y = s.y();
  init.buttons = ButtonsOf(event.GetModifiers());
  SetModifiers(init, event.GetModifiers());
}

// `a` is `b` or one of its ancestors (in the flat tree the events see).
bool IsInclusiveAncestor(Node* a, Node* b) {
  // A null `b` gives false at once, and two nodes in separate trees give false once the walk runs
  // out of parents.
  for (Node* n = b; n; n = n->parentNode())
    if (n == a) return true;
  return false;
}

// Finds the innermost element holding both by climbing from `a` and testing each element against
// `b`'s ancestors. If one contains the other, the outer one is the answer; null comes back when
// `a` is null or the two share no tree, as after one was removed.
Element* CommonAncestor(Element* a, Element* b) {
  for (Node* n = a; n; n = n->parentNode())
    if (n->IsElementNode() && IsInclusiveAncestor(n, b))
      return static_cast<Element*>(n);
  return nullptr;
}

// The element and its ancestors, innermost first.
std::vector<scoped_refptr<Element>> AncestorChain(Element* element) {
  // The chain holds references and is a snapshot: listeners run while callers walk it, and may
  // take elements out of the tree without ending the walk or freeing what is still to come.
  std::vector<scoped_refptr<Element>> chain;
  for (Node* n = element; n; n = n->parentNode())
    if (n->IsElementNode()) chain.push_back(static_cast<Element*>(n));
  return chain;
}

// Stops at the first zero or at `cap`, whichever comes first, so a buffer filled to the brim with
// no terminator is not read past its end.
std::string Utf16Text(const char16_t* text, size_t cap) {
  size_t n = 0;
  while (n < cap && text[n]) ++n;
  return base::UTF16ToUTF8(std::u16string(text, n));
}

// Accepts null. A true answer is what callers rely on to cast to HTMLFormControlElement, so
// options, which pass the first test without being such controls, must be turned away before the
// cast here.
bool IsTextEntryControl(Element* element) {
  if (!element || !element->IsFormControlOrOption() ||
      element->HasTagName("option"))
    return false;
  return static_cast<HTMLFormControlElement*>(element)->IsTextControl();
}

// For a control that is neither input nor textarea the answer is -1, the DOM's value for no
// maximum length.
int MaxLengthOf(HTMLFormControlElement& control) {
  if (control.HasTagName("input"))
    return static_cast<HTMLInputElement&>(control).MaxLength();
  if (control.HasTagName("textarea"))
    return static_cast<HTMLTextAreaElement&>(control).MaxLength();
  return -1;
}

// The editing model over a control's value and selection as they are now.
TextFieldEditor EditorFor(HTMLFormControlElement& control) {
  // The editor is a throwaway copy: moves made in it reach the control only through StoreSelection
  // or ApplyEdit. SetSelection takes the fixed end first and the moving end second, so a backward
  // selection of 2 to 5 is passed as 5, 2.
  TextFieldEditor editor(control.HasTagName("textarea"));
  editor.SetValue(control.TextControlValue());
  editor.set_max_length(MaxLengthOf(control));
  size_t start = control.SelectionStartOffset();
  size_t end = control.SelectionEndOffset();
  if (control.SelectionIsBackward())
    editor.SetSelection(end, start);
  else
    editor.SetSelection(start, end);
  return editor;
}

// The way back from EditorFor for the selection alone; the value is not written. Offsets go out in
// ascending order with the direction as a flag, so anchor 5 and focus 2 become 2, 5, backward.
void StoreSelection(HTMLFormControlElement& control,
                    const TextFieldEditor& editor) {
  control.SetSelectionOffsets(editor.selection_start(), editor.selection_end(),
                              editor.focus() < editor.anchor());
}

// Covers what the space bar clicks, checkboxes and radio buttons included. Enter clicks a smaller
// set, so DefaultKeyAction takes those two out again.
bool IsButtonLike(Element& element) {
  if (element.HasTagName("button")) return true;
  if (!element.HasTagName("input")) return false;
  std::string type = static_cast<HTMLInputElement&>(element).type();
  return type == "button" || type == "submit" || type == "reset" ||
         type == "checkbox" || type == "radio" || type == "image";
}

// A press on it may start a drag (of it or of an ancestor).
bool IsDraggableTarget(Element* element) {
  for (Node* n = element; n; n = n->parentNode()) {
    if (n->IsElementNode() && IsDraggable(*static_cast<Element*>(n)))
      return true;
  }
  return false;
}

// The attribute's presence decides, not its value: readonly="false" is read-only as well.
bool IsReadOnly(Element& element) {
  return element.FastHasAttribute("readonly");
}

// The first submit button of the form: what Enter in one of its fields
// presses.
HTMLElement* DefaultButton(HTMLFormElement& form) {
  // Takes the first match in the order of the form's controls, and returns it even when it is
  // disabled. ImplicitSubmission depends on that: a disabled default button stops the submission
  // instead of passing it to the next button.
  scoped_refptr<HTMLCollection> controls = form.elements();
  for (unsigned i = 0; i < controls->length(); ++i) {
    Element* e = controls->item(i);
    if (e->HasTagName("button") &&
        static_cast<HTMLButtonElement*>(e)->type() == "submit")
      return static_cast<HTMLElement*>(e);
    if (e->HasTagName("input")) {
      std::string type = static_cast<HTMLInputElement*>(e)->type();
      if (type == "submit" || type == "image")
        return static_cast<HTMLElement*>(e);
    }
  }
  return nullptr;
}

}  // namespace

EventHandler::EventHandler(LocalFrame& frame) : frame_(frame) {}

EventHandler::~EventHandler() = default;

// Drops state that points into the old document, so that nothing begun there is finished in the
// new one. With `pressed_` empty, for example, a release after the change makes no click, and a
// space bar coming up presses no button.
void EventHandler::DocumentChanged() {
  edit_history_.clear();
  hovered_ = nullptr;
  pressed_ = nullptr;
  pressed_button_ = -1;
  selecting_in_ = nullptr;
  suppress_key_press_ = false;
  space_pressed_on_ = nullptr;
  dragging_range_ = nullptr;
  popup_closed_for_ = nullptr;
  press_in_popup_ = false;
  drag_.reset();
  composing_in_ = nullptr;
}

// The position is cut to whole pixels, 10.9 to 10. The result may be null, with no view or
// document or with nothing hit, and callers put it in a reference before any listener can remove
// the element.
Element* EventHandler::HitTest(const WebMouseEvent& event) {
  LocalFrameView* view = frame_.View();
  if (!view || !frame_.GetDocument()) return nullptr;
  gfx::PointF p = event.PositionInWidget();
  return view->HitTest(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

// Returns true when the page cancelled the mouse event, the reverse of what DispatchEvent returns.
// A null target sends nothing and counts as not cancelled, which lets callers pass on a failed hit
// test unchecked.
bool EventHandler::DispatchMouseEvent(const std::string& type,
                                      const WebMouseEvent& event,
                                      Element* target, Element* related,
                                      bool bubbles, bool cancelable,
                                      int detail) {
  if (!target) return false;
  MouseEventInit init;
  FillMouseInit(init, event, frame_.DomWindow());
  init.bubbles = bubbles;
  init.cancelable = cancelable;
  init.detail = detail;
  // The cast needs the platform's enum to have the DOM's numbering. Events with no button, such as
  // moves, report 0, the same as the left button; `buttons` is what tells the two apart.
  init.button = event.button == WebMouseEvent::Button::kNoButton
                    ? 0
                    : static_cast<int>(event.button);
  init.related_target = related;
  if (type == "mousemove") {
    init.movement_x = event.movement_x;
    init.movement_y = event.movement_y;
  }
  // The pointer event comes first (pointerdown before mousedown...).
  PointerCapture::Dispatch(type, init, target, ButtonsOf(event.GetModifiers()) != 0);
  gfx::PointF p = event.PositionInWidget();
  scoped_refptr<MouseEvent> mouse = MouseEvent::Create(type, init);
  // View and boxes are read after the pointer event, whose listeners may have moved or removed the
  // target. The offset counts from the first box: with the pointer at 130 and that box at 100 it
  // is 30. A target without boxes gets no offset set.
  if (LocalFrameView* view = frame_.View()) {
    ViewportMetrics viewport = view->Viewport();
    mouse->SetScroll(viewport.scroll_x, viewport.scroll_y);
    std::vector<LayoutRect> rects = view->ClientRects(*target);
    if (!rects.empty())
      mouse->SetOffset(p.x() - rects[0].x, p.y() - rects[0].y);
  }
  mouse->SetTrusted(true);
  return !target->DispatchEvent(*mouse);
}

// Sends the events of a pointer going from one element to another: mouseout, mouseleave from the
// inside out, mouseover, then mouseenter from the outside in. A null `target` means the pointer
// left, so only the first two kinds go out. Staying on the same element sends nothing.
void EventHandler::UpdateHover(const WebMouseEvent& event, Element* target) {
  scoped_refptr<Element> old = hovered_;
  scoped_refptr<Element> next = target;
  if (old == next) return;
  // An element taken out of the document gets no leaving events. It then gives no common ancestor
  // either, so the new element's whole chain receives mouseenter.
  if (old && !old->isConnected()) old = nullptr;
  // Set before any dispatch, so that a listener which leads back into this handler finds the new
  // state and does not repeat the transition.
  hovered_ = next;
  ReportTargetURL(next.get());
  Element* common = old && next ? CommonAncestor(old.get(), next.get())
                                : nullptr;
  if (old) {
    DispatchMouseEvent("mouseout", event, old.get(), next.get(), true, true,
                       0);
    // Ancestors holding both elements were not left, so the walk stops at the common one. Going
    // from one list item to its neighbour sends mouseleave to the first item and mouseenter to the
    // second, and neither to the list.
    for (const auto& e : AncestorChain(old.get())) {
      if (e.get() == common) break;
      DispatchMouseEvent("mouseleave", event, e.get(), next.get(), false,
                         false, 0);
    }
  }
  if (next) {
    DispatchMouseEvent("mouseover", event, next.get(), old.get(), true, true,
                       0);
    std::vector<scoped_refptr<Element>> entered;
    for (const auto& e : AncestorChain(next.get())) {
      if (e.get() == common) break;
      entered.push_back(e);
    }
    // Outermost first.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
      DispatchMouseEvent("mouseenter", event, it->get(), old.get(), false,
                         false, 0);
  }
  // Comes last because the listeners above may have removed `next`; a removed element must not
  // stay the document's hover element.
  if (Document* document = frame_.GetDocument())
    document->SetHoverElement(next && next->isConnected() ? next.get()
                                                          : nullptr);
}

// Decides whether an event belongs to the document in an iframe. If so, it returns the child frame
// and fills `*local` with a copy of the event in the child's coordinates; null means this document
// handles it, and `*local` is left as it was. `inside` asks for the pointer to be within the
// content box; drags and leaves pass false, as their pointer may be anywhere.
template <typename T>
LocalFrame* EventHandler::Subframe(Element* owner, const T& event, T* local,
                                   bool inside) {
  if (!owner || !owner->HasTagName("iframe") || !owner->isConnected())
    return nullptr;
  LocalFrame* child = static_cast<HTMLIFrameElement*>(owner)->content_frame();
  LocalFrameView* view = frame_.View();
  if (!child || child->IsDetached() || !child->View() || !view) return nullptr;
  std::optional<litehtml::position> box = view->EmbeddedContentBox(*owner);
  if (!box) return nullptr;
  gfx::PointF p = event.PositionInWidget();
  // Its border belongs to this document.
  if (inside && (p.x() < box->x || p.y() < box->y || p.x() >= box->right() ||
                 p.y() >= box->bottom()))
    return nullptr;
  *local = event;
  // With the box at 100, 50 a pointer at 130, 70 becomes 30, 20. Without `inside` the result can
  // be negative or beyond the box, which is how a drag outside the iframe looks to its document.
  local->SetPositionInWidget(p.x() - box->x, p.y() - box->y);
  return child;
}

// Looks one level down. For nested iframes the child's handler asks the same question again, so a
// key or text travels down frame by frame to the innermost focus.
LocalFrame* EventHandler::FocusedSubframe() {
  Document* document = frame_.GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  if (!focused || !focused->HasTagName("iframe")) return nullptr;
  LocalFrame* child = static_cast<HTMLIFrameElement*>(focused)->content_frame();
  return child && !child->IsDetached() ? child : nullptr;
}

// The owner is moved out first, so the hover on the iframe is over even when its frame has gone
// and there is nobody to tell. The pointer is outside the box by now, hence the false.
void EventHandler::LeaveHoveredSubframe(const WebMouseEvent& event) {
  scoped_refptr<Element> owner = std::move(hovered_frame_owner_);
  WebMouseEvent local;
  if (LocalFrame* child = Subframe(owner.get(), event, &local, false))
    child->GetEventHandler().HandleMouseLeave(local);
}

// Stands in for the whole mouse path while the pointer is locked: no hit test, no hover, no focus
// change. Press and release are paired on the handler that received them, while the events are
// dispatched by the handler of the locked element's frame. Returns whether the page cancelled the
// event, a following click not counted.
bool EventHandler::HandleLockedMouse(const std::string& type,
                                     const WebMouseEvent& event,
                                     Element& locked) {
  // The locked element's own frame dispatches, so that the event's view
  // and offsets are those of its document.
  DocumentClient* client = locked.GetDocument().client();
  if (!client) return false;
  EventHandler& handler = static_cast<LocalFrame*>(client)->GetEventHandler();
  scoped_refptr<Element> target(&locked);
  const int detail = type == "mousemove" ? 0 : std::max(1, event.click_count);
  bool cancelled = handler.DispatchMouseEvent(type, event, target.get(),
                                              nullptr, true, true, detail);
  if (type == "mousedown") {
    pressed_ = target;
    pressed_button_ = static_cast<int>(event.button);
  } else if (type == "mouseup") {
    // The press is used up before the click goes out, and a release with another button uses it up
    // too. A click needs the same element and the same button at both ends, with the element still
    // in the document.
    scoped_refptr<Element> pressed = std::move(pressed_);
    const int pressed_button = pressed_button_;
    pressed_button_ = -1;
    if (pressed == target && pressed_button == static_cast<int>(event.button) &&
        target->isConnected()) {
      if (event.button == WebMouseEvent::Button::kLeft)
        handler.DispatchMouseEvent("click", event, target.get(), nullptr, true,
                                   true, detail);
      else if (event.button == WebMouseEvent::Button::kMiddle)
        handler.DispatchMouseEvent("auxclick", event, target.get(), nullptr,
                                   true, true, detail);
    }
  }
  return cancelled;
}

// The claims on a move are tried in a fixed order: interceptor, pointer lock, select list, page
// drag, iframe, and last this document. Whatever takes the move ends the search, so what is
// further down sees no event for it.
bool EventHandler::HandleMouseMove(const WebMouseEvent& event) {
  if (mouse_interceptor_ && mouse_interceptor_("mousemove", event)) return true;
  // While the pointer is locked the element has every move; nothing is
  // hovered or hit.
  if (Element* locked = PointerLock::LockedElement(frame_))
    return HandleLockedMouse("mousemove", event, *locked);
  if (PopupMouseMove(event)) return false;
  if (DragMove(event)) return true;
  scoped_refptr<Element> target = HitTest(event);
  WebMouseEvent local;
  // A drag that started in an iframe stays with it.
  const bool dragging = pressed_frame_owner_ &&
                        (event.GetModifiers() & WebInputEvent::kLeftButtonDown);
  // During a drag the iframe pressed in keeps the moves wherever the pointer goes, so its
  // selection can follow beyond its edge. With its box at 100 and the pointer at 80 it is told
  // -20. Without a drag the iframe hit gets the move if the pointer is in its content box.
  LocalFrame* child = dragging
                          ? Subframe(pressed_frame_owner_.get(), event, &local, false)
                          : Subframe(target.get(), event, &local, true);
  Element* owner = dragging ? pressed_frame_owner_.get() : target.get();
  // The old iframe has to hear of the leave before `hovered_frame_owner_` is given the new owner,
  // or its elements would stay hovered.
  if (hovered_frame_owner_ && (!child || hovered_frame_owner_ != owner))
    LeaveHoveredSubframe(event);
  if (child) {
    UpdateHover(event, target.get());
    hovered_frame_owner_ = owner;
    return child->GetEventHandler().HandleMouseMove(local);
  }
  UpdateHover(event, target.get());
  bool cancelled = DispatchMouseEvent("mousemove", event, target.get(),
                                      nullptr, true, true, 0);
  ControlMouseDrag(event);
  TextSelectionDrag(event);
  if (selecting_in_ && (event.GetModifiers() & WebInputEvent::kLeftButtonDown)) {
    if (!selecting_in_->isConnected()) {
      selecting_in_ = nullptr;
    } else {
      gfx::PointF p = event.PositionInWidget();
      // The anchor stays where the press put it and the other end follows the pointer: anchor 5
      // and pointer offset 2 select 2 to 5, backward. The control was checked for connection first
      // because the mousemove listeners have already run.
      size_t offset = TextOffsetAt(*selecting_in_, p.x(), p.y());
      size_t start = std::min(selection_anchor_, offset);
      size_t end = std::max(selection_anchor_, offset);
      selecting_in_->SetSelectionOffsets(start, end,
                                         offset < selection_anchor_);
    }
  }
  return cancelled;
}

// The inner document is left first, then this one. The null target makes UpdateHover send the
// leaving events up the whole chain.
void EventHandler::HandleMouseLeave(const WebMouseEvent& event) {
  if (hovered_frame_owner_) LeaveHoveredSubframe(event);
  UpdateHover(event, nullptr);
}

// When there is no view, or it finds no offset for the point, the end of the text is used, so
// callers have a valid offset in any case.
size_t EventHandler::TextOffsetAt(HTMLFormControlElement& control, double x,
                                  double y) {
  LocalFrameView* view = frame_.View();
  std::optional<size_t> offset =
      view ? view->TextOffsetAt(control, static_cast<int>(x),
                                static_cast<int>(y))
           : std::nullopt;
  return offset.value_or(control.TextControlValue().size());
}

bool EventHandler::HandleMousePress(const WebMouseEvent& event) {
  if (mouse_interceptor_ && mouse_interceptor_("mousedown", event)) return true;
  // Comes before any dispatch, so that listeners of this very press already run with the user's
  // activation. An intercepted press does not count as one.
  frame_.NotifyUserActivation();
  if (Element* locked = PointerLock::LockedElement(frame_))
    return HandleLockedMouse("mousedown", event, *locked);
  if (PopupMousePress(event)) return true;
  scoped_refptr<Element> target = HitTest(event);
  if (!target) return false;
  WebMouseEvent local;
  // The page around the iframe gets the hover and focus changes but no mousedown. The owner is
  // remembered so that later moves and the release reach the same iframe even outside its box.
  if (LocalFrame* child = Subframe(target.get(), event, &local, true)) {
    // The iframe takes focus here, and its document the press.
    UpdateHover(event, target.get());
    pressed_frame_owner_ = target;
    FocusForUser(target.get(), false);
    return child->GetEventHandler().HandleMousePress(local);
  }
  UpdateHover(event, target.get());
  // A record may carry a click count of 0; the DOM counts the first press as 1, and the caret code
  // below relies on at least that.
  const int detail = std::max(1, event.click_count);
  // Recorded before the dispatch and kept when mousedown is cancelled: cancelling that event stops
  // the focus and selection work below, but the release still makes its click.
  pressed_ = target;
  pressed_button_ = static_cast<int>(event.button);
  Document* document = frame_.GetDocument();
  if (event.button == WebMouseEvent::Button::kLeft && document)
    document->SetActiveElement(target.get());
  bool cancelled = DispatchMouseEvent("mousedown", event, target.get(),
                                      nullptr, true, true, detail);
  // The listeners may have cancelled the press or removed the element. Either way focus, caret,
  // control and drag handling are skipped, while the context menu further down does not depend on
  // mousedown being cancelled.
  if (!cancelled && target->isConnected()) {
    // Focus goes to the focusable element pressed on or around, and
    // leaves whatever had it when there is none.
    Element* focus_target = nullptr;
    // Climbs from the element hit, so a press on text inside a button focuses the button. Disabled
    // controls are passed over and the climb goes on; reaching the top leaves `focus_target` null,
    // which clears the focus.
    for (Node* n = target.get(); n; n = n->parentNode()) {
      if (!n->IsElementNode()) continue;
      auto* e = static_cast<Element*>(n);
      if (e->IsFocusable() && !e->IsDisabledFormControl()) {
        focus_target = e;
        break;
      }
    }
    WebAutofillClient* autofill =
        event.button == WebMouseEvent::Button::kLeft ? frame_.GetAutofillClient()
                                                     : nullptr;
    if (autofill) {
      // Must run before FocusForUser: it reports whether the element already had the focus, and
      // afterwards that would be true for nearly every press.
      autofill->DidReceiveLeftMouseDownOrGestureTapInNode(
          focus_target && document->FocusedElement() == focus_target);
    }
    FocusForUser(focus_target, false);
    // A press that left the focus where it was completes a focus change too.
    if (autofill && frame_.GetAutofillClient() == autofill)
      autofill->DidCompleteFocusChangeInFrame();
    // The caret is placed only if the press hit the field itself and the focus really arrived
    // there, since focus listeners may have sent it elsewhere.
    if (focus_target && focus_target == target.get() &&
        event.button == WebMouseEvent::Button::kLeft &&
        IsTextEntryControl(target.get()) &&
        document->FocusedElement() == target.get()) {
      auto& control = static_cast<HTMLFormControlElement&>(*target);
      gfx::PointF p = event.PositionInWidget();
      size_t offset = TextOffsetAt(control, p.x(), p.y());
      TextFieldEditor editor = EditorFor(control);
      // One press sets the caret, or extends the selection with shift; two select a word; three or
      // more select everything.
      if (detail >= 3) {
        editor.SelectAll();
      } else if (detail == 2) {
        editor.SelectWordAt(offset);
      } else {
        editor.MoveCaretTo(offset, event.GetModifiers() &
                                       WebInputEvent::kShiftKey);
      }
      StoreSelection(control, editor);
      selecting_in_ = &control;
      // A later drag measures from here. If a double press selected 4 to 7, the anchor is 4, and
      // dragging to offset 2 selects 2 to 4. A single press uses the editor's anchor, which with
      // shift may be the old one and not the point pressed.
      selection_anchor_ = detail == 1 ? editor.anchor()
                                      : editor.selection_start();
    }
    if (focus_target && focus_target == target.get() &&
        event.button == WebMouseEvent::Button::kLeft) {
      ControlMousePress(*target, event);
    }
    if (event.button == WebMouseEvent::Button::kLeft)
      DragPress(target.get(), event);
    // A press on what may be dragged selects no text.
    if (event.button == WebMouseEvent::Button::kLeft &&
        !IsTextEntryControl(target.get()) && !IsDraggableTarget(target.get()))
      TextSelectionPress(event, detail);
  }
  popup_closed_for_ = nullptr;
  // The tests run left to right: the page can cancel the menu through contextmenu, and the element
  // must be connected both before that dispatch and after its listeners ran. This happens on the
  // press, not the release.
  if (event.button == WebMouseEvent::Button::kRight && target->isConnected() &&
      !DispatchMouseEvent("contextmenu", event, target.get(), nullptr, true,
                          true, 0) &&
      target->isConnected() && frame_.client()) {
    // The menu goes where the page's view was clicked, whatever frame of
    // it took the press.
    gfx::PointF p = event.PositionInWidget();
    // Adds the iframe's offset at each level up to the page: a point at 5, 5 in a frame at 100,
    // 50, itself in a frame at 20, 10, ends as 125, 65. If a level has no box, the sum so far is
    // used.
    for (LocalFrame* frame = &frame_; frame->Parent() && frame->Owner();
         frame = frame->Parent()) {
      LocalFrameView* parent_view = frame->Parent()->View();
      std::optional<litehtml::position> box =
          parent_view ? parent_view->EmbeddedContentBox(*frame->Owner())
                      : std::nullopt;
      if (!box) break;
      p.Offset(box->x, box->y);
    }
    frame_.client()->ContextMenuRequested(*target, static_cast<int>(p.x()),
                                          static_cast<int>(p.y()));
  }
  return cancelled;
}

bool EventHandler::HandleMouseRelease(const WebMouseEvent& event) {
  if (mouse_interceptor_ && mouse_interceptor_("mouseup", event)) return true;
  if (Element* locked = PointerLock::LockedElement(frame_))
    return HandleLockedMouse("mouseup", event, *locked);
  if (PopupMouseRelease(event)) return true;
  // Control drags and text selection end here, ahead of the returns below, so that a release which
  // drops something or goes to an iframe does not leave them following the pointer.
  ControlMouseRelease();
  selecting_text_ = false;
  // A release that the drag takes sends no mouseup and makes no click here.
  if (DragRelease(event)) return true;
  scoped_refptr<Element> target = HitTest(event);
  // The iframe pressed in gets the release even when the pointer has left it, so it can end its
  // own selection and press. The owner is moved out, so this holds for a single release.
  if (scoped_refptr<Element> owner = std::move(pressed_frame_owner_)) {
    WebMouseEvent local;
    if (LocalFrame* child = Subframe(owner.get(), event, &local, false))
      return child->GetEventHandler().HandleMouseRelease(local);
  }
  {
    WebMouseEvent local;
    if (LocalFrame* child = Subframe(target.get(), event, &local, true))
      return child->GetEventHandler().HandleMouseRelease(local);
  }
  // Field selection and the active element are cleared before the test for a target, since a
  // release over nothing ends them too.
  selecting_in_ = nullptr;
  if (event.button == WebMouseEvent::Button::kLeft) {
    if (Document* document = frame_.GetDocument())
      document->SetActiveElement(nullptr);
  }
  if (!target) return false;
  const int detail = std::max(1, event.click_count);
  bool cancelled = DispatchMouseEvent("mouseup", event, target.get(), nullptr,
                                      true, true, detail);
  scoped_refptr<Element> pressed = std::move(pressed_);
  const int pressed_button = pressed_button_;
  pressed_button_ = -1;
  // The press is already used up at this point. After a left press, a right release therefore
  // gives no click, and neither does the left release that follows it.
  if (!pressed || pressed_button != static_cast<int>(event.button))
    return cancelled;
  // The click goes where press and release have in common.
  scoped_refptr<Element> click_target =
      pressed->isConnected() && target->isConnected()
          ? CommonAncestor(pressed.get(), target.get())
          : nullptr;
  // Empty when a mouseup listener took either element out of the document. Otherwise pressing on
  // bold text in a button and letting go on the button's plain text clicks the button, their
  // innermost common element.
  if (!click_target) return cancelled;
  // The ancestors are tested as well, so an element inside a disabled button gives no click
  // either.
  for (Node* n = click_target.get(); n; n = n->parentNode()) {
    // Disabled controls take no clicks.
    if (n->IsElementNode() &&
        static_cast<Element*>(n)->IsDisabledFormControl())
      return cancelled;
  }
  if (event.button == WebMouseEvent::Button::kLeft) {
    DispatchMouseEvent("click", event, click_target.get(), nullptr, true, true,
                       detail);
    // Exactly 2, so a third quick press gives a click with detail 3 and no second dblclick. The
    // click listeners ran just before, hence the new test for connection.
    if (detail == 2 && click_target->isConnected())
      DispatchMouseEvent("dblclick", event, click_target.get(), nullptr, true,
                         true, detail);
  } else if (event.button == WebMouseEvent::Button::kMiddle) {
    DispatchMouseEvent("auxclick", event, click_target.get(), nullptr, true,
                       true, detail);
  }
  // Tells whether mouseup was cancelled; the results of the click events are not passed on.
  return cancelled;
}

// Returns true when the page cancelled the wheel event. Whether anything scrolled is reported
// apart, in `wheel_scrolled_`, because a false result covers both cases and an outer frame has to
// know which it was.
bool EventHandler::HandleWheel(const WebMouseWheelEvent& event) {
  scoped_refptr<Element> target = HitTest(event);
  if (!target) return false;
  wheel_scrolled_ = false;
  // The platform's deltas point where the content moves (up is
  // positive); the page's where the view moves.
  double dx = -event.delta_x, dy = -event.delta_y;
  LocalFrameView* view = frame_.View();
  // Here the delta counts pages and is turned into pixels: a platform delta of -1 in a view 800
  // high gives a `dy` of 700. The page sees the converted number in the event as well.
  if (event.delta_units == ui::ScrollGranularity::kScrollByPage && view) {
    dx *= view->viewport_width() * kPageScrollFraction;
    dy *= view->viewport_height() * kPageScrollFraction;
  }
  WebMouseWheelEvent local;
  if (LocalFrame* child = Subframe(target.get(), event, &local, true)) {
    EventHandler& inner = child->GetEventHandler();
    bool cancelled = inner.HandleWheel(local);
    // What the iframe's document cannot scroll any further, the page
    // around it scrolls.
    if (cancelled || inner.wheel_scrolled_ || !view || !target->isConnected())
      return cancelled;
    // Uses the deltas worked out against this frame's viewport, not the iframe's. Setting the flag
    // here lets the next frame out make the same decision, so scrolling passes outward through
    // nested iframes until one of them moves.
    wheel_scrolled_ = view->ScrollForUser(target.get(), static_cast<int>(dx),
                                          static_cast<int>(dy));
    return false;
  }
  WheelEventInit init;
  FillMouseInit(init, event, frame_.DomWindow());
  init.bubbles = true;
  init.cancelable = true;
  init.delta_x = dx;
  init.delta_y = dy;
  scoped_refptr<WheelEvent> wheel = WheelEvent::Create("wheel", init);
  wheel->SetTrusted(true);
  // Passive listeners (the default on the window and the document) cannot
  // cancel it; the dispatcher enforces that.
  bool cancelled = !target->DispatchEvent(*wheel);
  // Listeners may have cancelled the scroll or removed the element it would start from; in both
  // cases nothing moves and the flag stays false.
  if (cancelled || !view || !target->isConnected()) return cancelled;
  wheel_scrolled_ = view->ScrollForUser(target.get(), static_cast<int>(dx),
                                        static_cast<int>(dy));
  return false;
}

// Moves the focus for a press or the Tab key; a null `element` takes it away. A text field being
// left has its edits committed while it still has the focus, ahead of whatever the change sets
// off.
void EventHandler::FocusForUser(Element* element, bool from_keyboard) {
  Document* document = frame_.GetDocument();
  if (!document) return;
  Element* old = document->FocusedElement();
  if (old == element) return;
  if (IsTextEntryControl(old))
    static_cast<HTMLFormControlElement*>(old)->CommitUserEdits();
  document->SetFocusedElement(element, !from_keyboard);
  // Listeners of the focus change may have moved the focus on, so the field is selected only if it
  // still has it.
  if (from_keyboard && element && document->FocusedElement() == element &&
      IsTextEntryControl(element)) {
    // Tabbing into a field selects what is in it.
    auto* control = static_cast<HTMLFormControlElement*>(element);
    control->SetSelectionOffsets(0, control->TextControlValue().size());
  }
}

void EventHandler::FocusChanged(Element* old_focus, Element* new_focus) {
  // A composition ends with the focus, its text as it stands.
  if (composing_in_ && composing_in_.get() == old_focus) {
    // The local reference keeps the control alive even if ending the composition clears the
    // member.
    scoped_refptr<HTMLFormControlElement> control = composing_in_;
    const std::string value = control->TextControlValue();
    // The start is capped because a script may have shortened the value: substr throws for a start
    // beyond the end. Start 8 in a value of length 5 becomes 5 and gives an empty text.
    EndComposition(value.substr(std::min(composition_start_, value.size()),
                                composition_length_));
  }
  if (selecting_in_ && selecting_in_.get() != new_focus)
    selecting_in_ = nullptr;
  // The list of a select closes when the select loses focus.
  if (LocalFrameView* view = frame_.View()) {
    SelectPopup& popup = view->select_popup();
    if (popup.IsOpen() && popup.select() == old_focus) popup.Close();
  }
  // A script moved focus away from a field being edited.
  if (IsTextEntryControl(old_focus))
    static_cast<HTMLFormControlElement*>(old_focus)->CommitUserEdits();
  if (LocalFrameView* view = frame_.View()) view->SetNeedsPaint();
}

// Moves the focus one step along the tab order and scrolls the new element into view. Returns
// false when nothing can take the focus or when the focus ended up elsewhere. The walk covers this
// document's own elements and does not enter iframes.
bool EventHandler::AdvanceFocus(bool forward) {
  Document* document = frame_.GetDocument();
  LocalFrameView* view = frame_.View();
  if (!document || !view) return false;
  // Sequential focus order: positive tabindex values first, ascending,
  // then everything else focusable in document order.
  struct Candidate {
    int tab_index;
    size_t order;
    Element* element;
  };
  std::vector<Candidate> candidates;
  size_t order = 0;
  for (Node* n = document->firstChild(); n; n = n->NextInPreOrder(document)) {
    if (!n->IsElementNode()) continue;
    auto* e = static_cast<Element*>(n);
    if (!e->IsHTMLElement() || !e->IsFocusable() || e->IsDisabledFormControl())
      continue;
    int tab_index = static_cast<HTMLElement*>(e)->tabIndex();
    // A negative tabindex leaves an element focusable by press or script but out of the tab order.
    // What is not rendered is skipped, as the user could not see the focus there.
    if (tab_index < 0 || !view->IsRendered(*e)) continue;
    candidates.push_back({tab_index, order++, e});
  }
  if (candidates.empty()) return false;
  // The sort must be stable to keep document order among equal values, and 0 is mapped to the
  // largest key so that it comes last. Elements A, B, C, D with tabindex 0, 2, 1, 0 end up as C,
  // B, A, D.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     auto key = [](const Candidate& c) {
                       return c.tab_index > 0 ? c.tab_index : INT32_MAX;
                     };
                     return key(a) < key(b);
                   });
  Element* current = document->FocusedElement();
  auto it = std::find_if(candidates.begin(), candidates.end(),
                         [&](const Candidate& c) { return c.element == current; });
  size_t index;
  // Reached with no focus, or with the focus on something outside the order, such as an element of
  // tabindex -1. The step then starts from the matching end of the list.
  if (it == candidates.end()) {
    index = forward ? 0 : candidates.size() - 1;
  } else {
    size_t at = static_cast<size_t>(it - candidates.begin());
    // Wraps at both ends. Going back adds the size less one because the index is unsigned: from 0
    // of 3 it is (0 + 2) % 3 = 2, the last.
    index = forward ? (at + 1) % candidates.size()
                    : (at + candidates.size() - 1) % candidates.size();
  }
  // Held by reference because the candidates are plain pointers and the focus listeners may remove
  // the element.
  scoped_refptr<Element> next = candidates[index].element;
  FocusForUser(next.get(), true);
  if (document->FocusedElement() != next.get()) return false;
  view->ScrollIntoView(*next, ScrollAlignment::kNearest,
                       ScrollAlignment::kNearest);
  return true;
}

HTMLFormControlElement* EventHandler::FocusedTextControl() {
  Document* document = frame_.GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  return IsTextEntryControl(focused)
             ? static_cast<HTMLFormControlElement*>(focused)
             : nullptr;
}

// Enters text that comes without key events, so no keypress is sent; the page still gets to refuse
// it through beforeinput. Without a focused text field nothing happens.
void EventHandler::InsertText(const std::string& text) {
  if (LocalFrame* child = FocusedSubframe()) {
    child->GetEventHandler().InsertText(text);
    return;
  }
  if (HTMLFormControlElement* control = FocusedTextControl())
    InsertTextInto(*control, text, "insertText");
}

namespace {

// Offers the edit to the page (beforeinput); true when it may happen.
bool OfferEdit(HTMLFormControlElement& control,
               const TextFieldEditor::Edit& edit) {
  InputEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  // The search from position 0 is a test for a prefix. An insertion has data even when it is
  // empty, while a deletion with no text leaves it unset, and ApplyEdit follows the same rule for
  // the data it passes on.
  init.input_type = edit.input_type;
  if (!edit.data.empty() || edit.input_type.rfind("insert", 0) == 0)
    init.data = edit.data;
  scoped_refptr<InputEvent> before = InputEvent::Create("beforeinput", init);
  before->SetTrusted(true);
  return control.DispatchEvent(*before);
}

// Carries out a plan that OfferEdit has cleared. `editor` has to be the one the plan was made
// with, since its value is compared with the control's; `edit.value` is the entire new text, not
// just the part inserted.
void ApplyEdit(HTMLFormControlElement& control, TextFieldEditor& editor,
               const TextFieldEditor::Edit& edit) {
  scoped_refptr<HTMLFormControlElement> protect(&control);
  // The page's beforeinput may have changed the value or taken the
  // control away: the edit was planned for what was there before.
  if (!control.isConnected() ||
      control.TextControlValue() != editor.value())
    return;
  std::optional<std::string> data;
  if (!edit.data.empty() || edit.input_type.rfind("insert", 0) == 0)
    data = edit.data;
  control.ApplyUserEdit(edit.value, edit.caret, edit.input_type, data);
}

}  // namespace

// The order of the steps matters: plan, offer to the page, record, apply. Recording after the
// offer leaves no entry for a cancelled edit, and doing it before the change lets it see the old
// value. If the editor plans no edit, the page gets no event.
void EventHandler::InsertTextInto(HTMLFormControlElement& control,
                                  const std::string& text,
                                  const std::string& input_type) {
  if (IsReadOnly(control)) return;
  scoped_refptr<HTMLFormControlElement> protect(&control);
  TextFieldEditor editor = EditorFor(control);
  std::optional<TextFieldEditor::Edit> edit =
      editor.PlanInsert(text, input_type);
  if (!edit || !OfferEdit(control, *edit)) return;
  RecordEdit(control);
  ApplyEdit(control, editor, *edit);
}

// Returns true when the key belongs to the field, even if nothing changed, as with Backspace in a
// read-only field. Keys that only move the caret store the new selection and send no beforeinput.
bool EventHandler::EditKey(HTMLFormControlElement& control,
                           const std::string& key, int modifiers) {
  const bool shift = modifiers & WebInputEvent::kShiftKey;
  const bool ctrl = modifiers & WebInputEvent::kControlKey;
  TextFieldEditor editor = EditorFor(control);
  if (ctrl && (key == "a" || key == "A")) {
    editor.SelectAll();
    StoreSelection(control, editor);
    return true;
  }
  // Moving by lines needs the layout, so the view finds the offset and not the editor. On the
  // first or last line there may be none; the key still counts as used.
  if ((key == "ArrowUp" || key == "ArrowDown") &&
      control.HasTagName("textarea")) {
    LocalFrameView* view = frame_.View();
    std::optional<size_t> offset =
        view ? view->OffsetOnAdjacentLine(control, editor.focus(),
                                          key == "ArrowDown")
             : std::nullopt;
    if (offset) {
      editor.MoveCaretTo(*offset, shift);
      StoreSelection(control, editor);
    }
    return true;
  }
  TextFieldEditor::Key edit_key;
  if (key == "ArrowLeft") edit_key = TextFieldEditor::Key::kLeft;
  else if (key == "ArrowRight") edit_key = TextFieldEditor::Key::kRight;
  else if (key == "Home") edit_key = TextFieldEditor::Key::kHome;
  else if (key == "End") edit_key = TextFieldEditor::Key::kEnd;
  else if (key == "Backspace") edit_key = TextFieldEditor::Key::kBackspace;
  else if (key == "Delete") edit_key = TextFieldEditor::Key::kDelete;
  else if (key == "Enter" && control.HasTagName("textarea"))
    edit_key = TextFieldEditor::Key::kEnter;
  else
    return false;
  std::optional<TextFieldEditor::Edit> edit =
      editor.PlanKey(edit_key, shift, ctrl);
  // No edit means that the key at most moved the caret or selection inside the editor copy, which
  // is now written back.
  if (!edit) {
    StoreSelection(control, editor);
    return true;
  }
  // Tested this late so that caret and selection keys keep working in a read-only field; only
  // changes to the text stop here.
  if (IsReadOnly(control)) return true;
  scoped_refptr<HTMLFormControlElement> protect(&control);
  if (OfferEdit(control, *edit)) {
    RecordEdit(control);
    ApplyEdit(control, editor, *edit);
  }
  return true;
}

// Enter in a single-line field. The edits are committed first, so listeners of the click or
// submission find the field's final state. A default button submits by being clicked, and a
// disabled one blocks the submission altogether; a form without one is submitted directly, with no
// button named.
void EventHandler::ImplicitSubmission(HTMLFormControlElement& control) {
  control.CommitUserEdits();
  HTMLFormElement* form = control.form();
  if (!form) return;
  scoped_refptr<HTMLFormElement> protect(form);
  if (HTMLElement* button = DefaultButton(*form)) {
    if (!button->IsDisabledFormControl()) ClickFromKeyboard(*button);
    return;
  }
  form->SubmitFromControl(nullptr);
}

// Sends a click with no pointer, mousedown or mouseup events around it. Position and detail are
// left at their defaults, as there is no pointer behind it.
void EventHandler::ClickFromKeyboard(Element& element) {
  MouseEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  init.view = frame_.DomWindow();
  scoped_refptr<MouseEvent> click = MouseEvent::Create("click", init);
  click->SetTrusted(true);
  element.DispatchEvent(*click);
}

namespace {

// The option a key moves a single select to, or null.
HTMLOptionElement* OptionForKey(HTMLSelectElement& select,
                                const std::string& key) {
  // Disabled options are left out at the start, so the arrows step over them: with A selected, B
  // disabled and C after it, ArrowDown gives C.
  std::vector<HTMLOptionElement*> options;
  for (HTMLOptionElement* o : select.Options())
    if (!o->IsDisabledFormControl()) options.push_back(o);
  if (options.empty()) return nullptr;
  if (key == "Home") return options.front();
  if (key == "End") return options.back();
  const int selected = select.selectedIndex();
  HTMLOptionElement* current = nullptr;
  for (HTMLOptionElement* o : options)
    if (o->index() == selected) current = o;
  // With nothing selected, or a disabled option selected, `current` is null and the search yields
  // the end. ArrowDown then picks the first option and ArrowUp the last. At either end of the list
  // the result is null, so the selection does not wrap.
  auto it = std::find(options.begin(), options.end(), current);
  if (key == "ArrowDown") {
    if (it == options.end()) return options.front();
    return it + 1 == options.end() ? nullptr : *(it + 1);
  }
  if (key == "ArrowUp") {
    if (it == options.end()) return options.back();
    return it == options.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

}  // namespace

// Scrolls for the arrow, page, Home and End keys and the space bar. True means that the key is a
// scrolling key, not that anything moved; other keys give false.
bool EventHandler::ScrollByKeys(const std::string& key, Element* target) {
  LocalFrameView* view = frame_.View();
  if (!view) return false;
  const int page_y = static_cast<int>(view->viewport_height() *
                                      kPageScrollFraction);
  // Far enough to reach either end of any document.
  constexpr int kFar = 1 << 28;
  int dx = 0, dy = 0;
  if (key == "ArrowDown") dy = kArrowScrollStep;
  else if (key == "ArrowUp") dy = -kArrowScrollStep;
  else if (key == "ArrowRight") dx = kArrowScrollStep;
  else if (key == "ArrowLeft") dx = -kArrowScrollStep;
  else if (key == "PageDown" || key == " ") dy = page_y;
  else if (key == "PageUp") dy = -page_y;
  else if (key == "Home") dy = -kFar;
  else if (key == "End") dy = kFar;
  else return false;
  view->ScrollForUser(target, dx, dy);
  return true;
}

// Offers a key to its possible users in turn: Tab, the focused control, a text field, copying, a
// single select, links and buttons, and last scrolling. The first that takes it ends the search,
// so an earlier place means precedence over the later ones.
bool EventHandler::DefaultKeyAction(const std::string& key, int modifiers,
                                    Element* target) {
  const bool shift = modifiers & WebInputEvent::kShiftKey;
  const bool ctrl = modifiers & WebInputEvent::kControlKey;
  const bool alt = modifiers & WebInputEvent::kAltKey;
  const bool meta = modifiers & WebInputEvent::kMetaKey;
  if (key == "Tab" && !ctrl && !alt && !meta) {
    AdvanceFocus(!shift);
    return true;
  }
  Document* document = frame_.GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  if (ControlKey(key, modifiers, focused)) return true;
  // A focused text field ends the search whatever the answer. Keys it has no use for, such as
  // PageDown, therefore do not scroll the page while someone is typing.
  if (IsTextEntryControl(focused)) {
    auto& control = *static_cast<HTMLFormControlElement*>(focused);
    if (key == "Enter" && !control.HasTagName("textarea")) {
      ImplicitSubmission(control);
      return true;
    }
    if (!alt && !meta && EditKey(control, key, modifiers)) return true;
    return false;
  }
  if (ctrl && !alt && !meta && (key == "c" || key == "C") && CopySelection())
    return true;
  if (focused && focused->HasTagName("select") && !ctrl && !alt && !meta) {
    auto& select = static_cast<HTMLSelectElement&>(*focused);
    // Taken even when no option is left in that direction, so that the page does not start
    // scrolling at the end of the list.
    if (!select.multiple() && (key == "ArrowDown" || key == "ArrowUp" ||
                               key == "Home" || key == "End")) {
      if (HTMLOptionElement* option = OptionForKey(select, key))
        select.SelectOption(option, true);
      return true;
    }
  }
  if (focused && !ctrl && !alt && !meta) {
    // Enter acts at once, on key down, for links and buttons. Checkboxes and radio buttons are
    // left out; the space bar clicks those.
    if (key == "Enter" &&
        (focused->HasTagName("a") ||
         (IsButtonLike(*focused) && !focused->HasTagName("input")) ||
         (focused->HasTagName("input") &&
          static_cast<HTMLInputElement*>(focused)->type() != "checkbox" &&
          static_cast<HTMLInputElement*>(focused)->type() != "radio" &&
          IsButtonLike(*focused)))) {
      ClickFromKeyboard(*focused);
      return true;
    }
    if (key == " " && IsButtonLike(*focused)) {
      // A button clicks when the space bar comes up again on it.
      space_pressed_on_ = focused;
      return true;
    }
  }
  if (!ctrl && !alt && !meta) return ScrollByKeys(key, target);
  return false;
}

// Sends the DOM event for one key record. A key typed normally arrives as a key down, a character
// and a key up, and state is kept between them: a cancelled keydown silences the character, and a
// space bar pressed on a button clicks it on the way up.
bool EventHandler::HandleKeyEvent(const WebKeyboardEvent& event) {
  Document* document = frame_.GetDocument();
  if (!document) return false;
  if (event.GetType() == WebInputEvent::Type::kRawKeyDown ||
      event.GetType() == WebInputEvent::Type::kKeyDown)
    frame_.NotifyUserActivation();
  if (LocalFrame* child = FocusedSubframe())
    return child->GetEventHandler().HandleKeyEvent(event);
  // With no focus the body gets the keys, or the root element if there is no body.
  scoped_refptr<Element> target = document->FocusedElement();
  if (!target) target = document->body();
  if (!target) target = document->documentElement();
  if (!target) return false;
  const int modifiers = event.GetModifiers();
  const std::string text = Utf16Text(event.text, WebKeyboardEvent::kTextLengthCap);
  // Keys without a name of their own fall back to the text they produce, and to "Unidentified"
  // when there is none.
  std::string key = ui::KeycodeConverter::DomKeyToKeyString(
      ui::DomKey(event.dom_key));
  if (key.empty()) key = text.empty() ? "Unidentified" : text;
  // The list of an open select takes the keys.
  if (PopupKey(event, key)) return true;

  KeyboardEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  init.view = frame_.DomWindow();
  init.key = key;
  init.code = ui::KeycodeConverter::DomCodeToCodeString(
      static_cast<ui::DomCode>(event.dom_code));
  init.repeat = modifiers & WebInputEvent::kIsAutoRepeat;
  // These are the DOM's location numbers: 3 for the numeric pad, 1 and 2 for the left and right of
  // a pair such as shift, 0 for the rest. The pad is tested first and wins over a side.
  init.location = (modifiers & WebInputEvent::kIsKeyPad)  ? 3
                  : (modifiers & WebInputEvent::kIsLeft)  ? 1
                  : (modifiers & WebInputEvent::kIsRight) ? 2
                                                          : 0;
  SetModifiers(init, modifiers);

  switch (event.GetType()) {
    case Type::kRawKeyDown:
    case Type::kKeyDown: {
      init.key_code = static_cast<unsigned>(event.windows_key_code);
      scoped_refptr<KeyboardEvent> down = KeyboardEvent::Create("keydown", init);
      down->SetTrusted(true);
      // A running drag may take the key before the page hears of it, so the event made above is
      // then not dispatched and no default action follows.
      if (DragKey(key)) return true;
      // Remembered for the character record that follows: cancelling keydown also suppresses the
      // keypress and the text.
      suppress_key_press_ = !target->DispatchEvent(*down);
      if (suppress_key_press_) return true;
      if (WebAutofillClient* autofill = frame_.GetAutofillClient();
          autofill && target->HasTagName("input") && target->isConnected()) {
        autofill->TextFieldDidReceiveKeyDown(
            WebFormControlElement(static_cast<HTMLFormControlElement*>(target.get())),
            event.windows_key_code);
      }
      // What the action returns is dropped: false here says that the page did not cancel the key,
      // even when it moved the focus or edited text.
      DefaultKeyAction(key, modifiers, target.get());
      return false;
    }
    case Type::kChar: {
      if (suppress_key_press_) return true;
      const bool command = modifiers & (WebInputEvent::kControlKey |
                                        WebInputEvent::kMetaKey);
      // Alt is not among these, as it helps to type characters on many layouts. Control and meta
      // make a key a command, which types nothing.
      if (text.empty() || command) return false;
      // Control characters below 0x20 and 0x7f send no keypress, except for Enter. The unsigned
      // cast matters for text beyond ASCII: its UTF-8 bytes are 0x80 and up and would be negative
      // as a signed char, so they would fail the test.
      const bool printable = static_cast<unsigned char>(text[0]) >= 0x20 &&
                             text[0] != 0x7f;
      if (!printable && key != "Enter") return false;
      // The code is the whole character, not its first byte: "é" is two bytes in UTF-8 and gives
      // 233. Enter gives 13.
      init.key_code = init.char_code = printable ? g_utf8_get_char(text.c_str())
                                                 : 13;
      scoped_refptr<KeyboardEvent> press =
          KeyboardEvent::Create("keypress", init);
      press->SetTrusted(true);
      if (!target->DispatchEvent(*press)) return true;
      // Enter gets its keypress but enters no text here; in a textarea EditKey already made the
      // line break on key down.
      if (!printable) return false;
      // The focused control is looked up again, because a keypress listener may have moved the
      // focus.
      if (HTMLFormControlElement* control = FocusedTextControl())
        InsertTextInto(*control, text, "insertText");
      return false;
    }
    case Type::kKeyUp: {
      suppress_key_press_ = false;
      init.key_code = static_cast<unsigned>(event.windows_key_code);
      scoped_refptr<KeyboardEvent> up = KeyboardEvent::Create("keyup", init);
      up->SetTrusted(true);
      bool cancelled = !target->DispatchEvent(*up);
      // Any key coming up empties this, so letting go of another key while the space bar is held
      // calls off the click. The button must also still have the focus, and the page must not have
      // cancelled keyup.
      scoped_refptr<Element> space_target = std::move(space_pressed_on_);
      if (key == " " && space_target && !cancelled &&
          space_target.get() == document->FocusedElement())
        ClickFromKeyboard(*space_target);
      return cancelled;
    }
    default:
      return false;
  }
}

}  // namespace blink
