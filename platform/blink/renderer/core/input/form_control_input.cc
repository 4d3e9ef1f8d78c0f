// What the mouse and the keys do to form controls beyond focus and text
// entry: the list of an open select, a range's thumb, a number field's
// step buttons, a text field's datalist indicator.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/forms/select_popup.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/layout/datalist_indicator.h"
#include "blink/renderer/core/layout/form_control_painter.h"

namespace blink {

namespace {

// Gives null for a null element, for another tag and for another type, so callers can test and use
// the result in one step. The tag is checked before the cast, which is valid for input elements
// alone.
HTMLInputElement* InputOfType(Element* element, const char* type) {
  if (!element || !element->HasTagName("input")) return nullptr;
  auto* input = static_cast<HTMLInputElement*>(element);
  return input->type() == type ? input : nullptr;
}

// Far enough to reach either end of any range.
constexpr int kToTheEnd = 1 << 30;

}  // namespace

// True means the list took the press and the page should not see it. The flag is cleared first, so
// it speaks for the latest press, and PopupMouseRelease reads it to keep the matching release with
// the list.
bool EventHandler::PopupMousePress(const WebMouseEvent& event) {
  press_in_popup_ = false;
  LocalFrameView* view = frame_.View();
  if (!view || !view->select_popup().IsOpen()) return false;
  SelectPopup& popup = view->select_popup();
  gfx::PointF p = event.PositionInWidget();
  if (popup.Contains(static_cast<int>(p.x()), static_cast<int>(p.y()))) {
    press_in_popup_ = true;
    return true;
  }
  // A press anywhere else closes the list, and goes on to the page.
  popup_closed_for_ = popup.select();
  // The select was noted just before this. ControlMousePress compares it with the target, so a
  // press on the select whose list was open closes the list and does not open it again at once.
  popup.Close();
  return false;
}

// Moves outside the list return false and leave its highlighted row as it was.
bool EventHandler::PopupMouseMove(const WebMouseEvent& event) {
  LocalFrameView* view = frame_.View();
  if (!view || !view->select_popup().IsOpen()) return false;
  gfx::PointF p = event.PositionInWidget();
  const int x = static_cast<int>(p.x()), y = static_cast<int>(p.y());
  if (!view->select_popup().Contains(x, y)) return false;
  view->select_popup().HoverAt(x, y);
  return true;
}

bool EventHandler::PopupMouseRelease(const WebMouseEvent& event) {
  // The flag is read and cleared before any return, so one press answers for one release. Where
  // the list does not act on the release, the result still says whether the press began in it, so
  // the page does not get a release without its press.
  const bool pressed_in = press_in_popup_;
  press_in_popup_ = false;
  LocalFrameView* view = frame_.View();
  if (!view || !view->select_popup().IsOpen() ||
      event.button != WebMouseEvent::Button::kLeft) {
    return pressed_in;
  }
  gfx::PointF p = event.PositionInWidget();
  const int x = static_cast<int>(p.x()), y = static_cast<int>(p.y());
  // A press on the select dragged into its list chooses where it ends,
  // as a click in the list does.
  if (!view->select_popup().Contains(x, y)) return pressed_in;
  // The press may have landed on the select, outside the list, and left it pressed and :active.
  // The release ends here, so that state is cleared by hand before the choice is made.
  pressed_ = nullptr;
  pressed_button_ = -1;
  if (Document* document = frame_.GetDocument())
    document->SetActiveElement(nullptr);
  view->select_popup().ClickAt(x, y);
  return true;
}

bool EventHandler::PopupKey(const WebKeyboardEvent& event,
                            const std::string& key) {
  LocalFrameView* view = frame_.View();
  if (!view || !view->select_popup().IsOpen()) return false;
  if (event.GetType() != WebInputEvent::Type::kRawKeyDown &&
      event.GetType() != WebInputEvent::Type::kKeyDown) {
    // The rest of a key the list took stays with it.
    return event.GetType() != WebInputEvent::Type::kKeyUp || key != "Tab";
  }
  return view->select_popup().HandleKey(key);
}

// Each kind of control has its own branch and returns from it, so a press does one thing at most.
// Disabled controls are left alone, and positions are compared in the widget's coordinates.
void EventHandler::ControlMousePress(Element& target,
                                     const WebMouseEvent& event) {
  LocalFrameView* view = frame_.View();
  if (!view || target.IsDisabledFormControl()) return;
  gfx::PointF p = event.PositionInWidget();
  if (target.HasTagName("select")) {
    auto& select = static_cast<HTMLSelectElement&>(target);
    if (!select.IsListBox()) {
      if (popup_closed_for_.get() != &target) view->OpenSelectPopup(select);
      return;
    }
    const int row = view->ListBoxOptionAt(select, static_cast<int>(p.x()),
                                          static_cast<int>(p.y()));
    std::vector<HTMLOptionElement*> options = select.Options();
    // A press below the last row, or on a disabled option, leaves the selection unchanged.
    if (row < 0 || row >= static_cast<int>(options.size()) ||
        options[row]->IsDisabledFormControl()) {
      return;
    }
    HTMLOptionElement* option = options[row];
    // Ctrl counts just for a multiple select; on a single one the click chooses as usual.
    const bool toggle = select.multiple() &&
                        (event.GetModifiers() & WebInputEvent::kControlKey);
    // A click chooses the option alone; with Ctrl (multiple) it adds or
    // takes away that one.
    bool changed = false;
    for (HTMLOptionElement* o : options) {
      // With A and B selected, Ctrl+click on B leaves A alone selected, and a plain click on C
      // leaves C alone.
      bool want = o == option ? (toggle ? !o->selected() : true)
                              : (toggle ? o->selected() : false);
      if (want != o->selected()) {
        o->SetSelectedState(want);
        o->SetDirty(true);
        changed = true;
      }
    }
    // Clicking the option that is already the sole choice changes nothing, so the select is not
    // told of a choice.
    if (changed) select.ChooseFromUser();
    return;
  }
  if (HTMLInputElement* range = InputOfType(&target, "range")) {
    // The range is remembered until ControlMouseRelease, and the thumb jumps to the press at once,
    // before any move.
    dragging_range_ = range;
    DragRangeTo(*range, p.x());
    return;
  }
  if (HTMLInputElement* number = InputOfType(&target, "number")) {
    std::optional<LocalFrameView::ControlBoxes> boxes =
        view->ControlBoxesOf(*number);
    if (!boxes) return;
    const litehtml::position& pad = boxes->padding;
    // The buttons fill a strip of width w at the right edge of the padding box. A press elsewhere
    // in the field is not theirs.
    const int w = StepButtonsWidth(ControlKind::kNumber, boxes->content);
    if (p.x() < pad.right() - w || p.x() >= pad.right() || p.y() < pad.y ||
        p.y() >= pad.bottom()) {
      return;
    }
    // The strip is split at half its height: for a box from y = 100 with height 20, a press above
    // 110 steps up, and one at 110 or below steps down.
    number->StepFromUser(p.y() < pad.y + pad.height / 2.0 ? 1 : -1);
    return;
  }
  if (HasDataListIndicator(&target)) {
    std::optional<LocalFrameView::ControlBoxes> boxes =
        view->ControlBoxesOf(target);
    if (!boxes) return;
    const litehtml::position r =
        DataListIndicatorRect(&target, boxes->content, boxes->padding);
    if (p.x() < r.x || p.x() >= r.right() || p.y() < r.y || p.y() >= r.bottom())
      return;
    // Without an autofill client there is nobody to show the choices, and the press does nothing
    // here.
    if (WebAutofillClient* autofill = frame_.GetAutofillClient()) {
      autofill->OpenTextDataListChooser(
          WebFormControlElement(static_cast<HTMLFormControlElement*>(&target)));
    }
  }
}

// Turns a position into a share of the track and that into a value. With the content at x = 50, a
// track from 10 to 110 and the pointer at 85, the share is (85 - 50 - 10) / 100 = 0.25, which in a
// range of 0 to 200 gives 50.
void EventHandler::DragRangeTo(HTMLInputElement& range, double x) {
  LocalFrameView* view = frame_.View();
  std::optional<LocalFrameView::ControlBoxes> boxes =
      view ? view->ControlBoxesOf(range) : std::nullopt;
  if (!boxes) return;
  double start, end;
  RangeTrack(boxes->content, &start, &end);
  // A track without length would divide by zero, so it counts as its start, the minimum.
  double fraction = end > start ? (x - boxes->content.x - start) / (end - start)
                                : 0;
  // The pointer may run past either end during a drag; the value then stays at that end.
  fraction = std::clamp(fraction, 0.0, 1.0);
  double min, max, step;
  range.StepLimits(&min, &max, &step);
  range.SetRangeValueFromUser(min + fraction * (max - min));
}

bool EventHandler::ControlMouseDrag(const WebMouseEvent& event) {
  if (!dragging_range_) return false;
  // If the button is no longer down, or the range has left the document, the drag is finished as
  // if released, and the move goes on as an ordinary one.
  if (!(event.GetModifiers() & WebInputEvent::kLeftButtonDown) ||
      !dragging_range_->isConnected()) {
    ControlMouseRelease();
    return false;
  }
  // This reference keeps the element alive through the call, even if the member is cleared
  // meanwhile.
  scoped_refptr<HTMLInputElement> range = dragging_range_;
  DragRangeTo(*range, event.PositionInWidget().x());
  return true;
}

void EventHandler::ControlMouseRelease() {
  // The drag is over: change fires when it moved the value.
  if (scoped_refptr<HTMLInputElement> range = std::move(dragging_range_))
    range->CommitUserEdits();
}

// True means the key was used up here. Ctrl and Meta combinations are left to others, and Alt has
// a meaning for a select alone, where it opens the list with the up or down arrow.
bool EventHandler::ControlKey(const std::string& key, int modifiers,
                              Element* focused) {
  const bool alt = modifiers & WebInputEvent::kAltKey;
  const bool ctrl = modifiers & WebInputEvent::kControlKey;
  const bool meta = modifiers & WebInputEvent::kMetaKey;
  if (!focused || ctrl || meta) return false;
  if (focused->HasTagName("select")) {
    auto& select = static_cast<HTMLSelectElement&>(*focused);
    LocalFrameView* view = frame_.View();
    const bool opens = key == " " || key == "F4" ||
                       (alt && (key == "ArrowDown" || key == "ArrowUp"));
    if (view && opens && !select.IsListBox() &&
        !select.IsDisabledFormControl()) {
      view->OpenSelectPopup(select);
      return true;
    }
    // Plain arrows on a closed select are not handled here, and neither are keys for a list box.
    return false;
  }
  if (alt) return false;
  if (HTMLInputElement* range = InputOfType(focused, "range")) {
    double min, max, step;
    range->StepLimits(&min, &max, &step);
    // A range without a positive step moves by a hundredth of its length.
    const double unit = step > 0 ? step : (max - min) / 100;
    // A page is a tenth of the range, counted in steps and at least one: from 0 to 100 that is 10
    // steps of 1, or 2 steps of 5. With steps of 30 the count rounds to 0 and is raised to 1.
    const int page = unit > 0 ? std::max(1, static_cast<int>(std::lround(
                                                (max - min) / 10 / unit)))
                              : 1;
    int steps = 0;
    if (key == "ArrowRight" || key == "ArrowUp") steps = 1;
    else if (key == "ArrowLeft" || key == "ArrowDown") steps = -1;
    else if (key == "PageUp") steps = page;
    else if (key == "PageDown") steps = -page;
    else if (key == "Home") steps = -kToTheEnd;
    else if (key == "End") steps = kToTheEnd;
    else return false;
    range->StepFromUser(steps);
    return true;
  }
  if (HTMLInputElement* number = InputOfType(focused, "number")) {
    // Other keys, digits among them, go back to the caller with false.
    if (key != "ArrowUp" && key != "ArrowDown") return false;
    number->StepFromUser(key == "ArrowUp" ? 1 : -1);
    return true;
  }
  return false;
}

}  // namespace blink
