/*
 * Watches typing, keys, clicks and focus in a frame's form controls and asks the browser to show
 * or hide a suggestion popup. The triggers that can open it meet in UpdateSuggestions, which
 * checks the field, value and caret, then sends the bounds and trimmed datalist through Driver().
 * The choice comes back as AcceptDataListSuggestion, which fills the focused input. Two flags
 * shared by the focus and click handlers tell a click into a field from a click on a field already
 * focused.
 */
#include "shell/renderer/kestrune_autofill_agent.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/task/sequenced_task_runner.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/web/web_local_frame.h"
#include "base/logging.h"
#include "content/public/renderer/render_frame.h"

namespace kestrune {

namespace {

constexpr int kVkeyUp = 0x26;
constexpr int kVkeyDown = 0x28;

// Cuts 600 entries to the first 512, and an entry of 1500 UTF-16 units to its first 1024. Values
// and labels are cut to the same count, so entries at one index stay together.
void TrimForMessage(std::vector<std::u16string>* list) {
  if (list->size() > DataListAutofillAgent::kMaxSuggestionCount)
    list->resize(DataListAutofillAgent::kMaxSuggestionCount);
  for (std::u16string& entry : *list) {
    if (entry.size() > DataListAutofillAgent::kMaxSuggestionTextLength)
      entry.resize(DataListAutofillAgent::kMaxSuggestionTextLength);
  }
}

}  // namespace

DataListAutofillAgent::DataListAutofillAgent(content::RenderFrame* render_frame)
    : content::RenderFrameObserver(render_frame) {
  render_frame->GetWebFrame()->SetAutofillClient(this);
  // Unretained holds because the registry with this callback is a member and goes with the agent.
  registry_.AddInterface<mojom::KestruneAutofillAgent>(base::BindRepeating(
      &DataListAutofillAgent::BindReceiver, base::Unretained(this)));
}

DataListAutofillAgent::~DataListAutofillAgent() = default;

void DataListAutofillAgent::BindReceiver(
    mojo::PendingAssociatedReceiver<mojom::KestruneAutofillAgent> receiver) {
  // A receiver must be unbound before it is bound again, so a new request replaces the earlier
  // connection; an invalid one just leaves it closed.
  receiver_.reset();
  if (receiver.is_valid()) receiver_.Bind(std::move(receiver));
}

bool DataListAutofillAgent::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name, mojo::ScopedInterfaceEndpointHandle* handle) {
  return registry_.TryBindInterface(interface_name, handle);
}

// Incoming messages, the pending evaluation and the frame's pointer to this client are cut off
// first. Deletion waits for a later task, so callers still on the stack can return through this
// object.
void DataListAutofillAgent::OnDestruct() {
  receiver_.reset();
  weak_factory_.InvalidateWeakPtrs();
  if (blink::WebLocalFrame* frame = render_frame() ? render_frame()->GetWebFrame() : nullptr)
    frame->SetAutofillClient(nullptr);
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(FROM_HERE, this);
}

mojom::KestruneAutofillDriver* DataListAutofillAgent::Driver() {
  // Bound at first use and then kept. It needs a live render_frame(), which ClosePopup and
  // UpdateSuggestions check before they call.
  if (!driver_.is_bound())
    render_frame()->GetRemoteAssociatedInterfaces()->GetInterface(&driver_);
  return driver_.get();
}

void DataListAutofillAgent::ClosePopup() {
  if (render_frame()) Driver()->HideAutofillPopup();
}

blink::WebFormControlElement DataListAutofillAgent::FocusedControl() const {
  return render_frame() ? render_frame()->GetWebFrame()->FocusedFormControl()
                        : blink::WebFormControlElement();
}

void DataListAutofillAgent::TextFieldDidEndEditing(const blink::WebFormControlElement&) {
  ClosePopup();
}

void DataListAutofillAgent::TextFieldDidChange(
    const blink::WebFormControlElement& control) {
  // Only what the user types or pastes: a script's edits (an undo it runs)
  // show nothing. Several in one task are looked at once, after it.
  if (!render_frame() || !render_frame()->GetWebFrame()->HasTransientUserActivation())
    return;
  // Drops an evaluation that is still queued: three changes in one task leave one
  // UpdateSuggestions call, for the last control.
  weak_factory_.InvalidateWeakPtrs();
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&DataListAutofillAgent::EvaluateChangedField,
                                weak_factory_.GetWeakPtr(), control));
}

void DataListAutofillAgent::EvaluateChangedField(blink::WebFormControlElement element) {
  UpdateSuggestions(element, {false, true});
}

void DataListAutofillAgent::TextFieldDidReceiveKeyDown(
    const blink::WebFormControlElement& input, int key_code) {
  if (key_code == kVkeyDown || key_code == kVkeyUp) UpdateSuggestions(input, {true, true});
}

void DataListAutofillAgent::OpenTextDataListChooser(
    const blink::WebFormControlElement& input) {
  // The user asked for the list: shown for an empty value too, wherever
  // the caret is.
  UpdateSuggestions(input, {true, false});
}

void DataListAutofillAgent::DataListOptionsChanged(
    const blink::WebFormControlElement& input) {
  if (input.Focused()) UpdateSuggestions(input, {false, true});
}

void DataListAutofillAgent::FocusedElementChanged() {
  last_click_was_on_focused_node_ = false;
  had_focus_before_ = false;
  ClosePopup();
}

void DataListAutofillAgent::DidReceiveLeftMouseDownOrGestureTapInNode(
    bool on_focused_node) {
  last_click_was_on_focused_node_ = on_focused_node;
}

// A click that moves focus finds had_focus_before_ false, since FocusedElementChanged reset it,
// and only sets it. The next click on the same input finds both flags true and opens the list. The
// click flag is then cleared, so each click counts once.
void DataListAutofillAgent::DidCompleteFocusChangeInFrame() {
  blink::WebFormControlElement focused = FocusedControl();
  if (focused.IsNull()) return;
  if (last_click_was_on_focused_node_ && had_focus_before_ && focused.IsInput())
    UpdateSuggestions(focused, {true, false});
  had_focus_before_ = true;
  last_click_was_on_focused_node_ = false;
}

void DataListAutofillAgent::DidChangeScrollOffset() {
  ClosePopup();
}

void DataListAutofillAgent::UpdateSuggestions(const blink::WebFormControlElement& element,
                                              SuggestionTrigger trigger) {
  // The early returns here and just below leave a popup as it is; the value and caret test further
  // down closes it.
  if (element.IsNull() || !element.IsConnected() || !render_frame()) return;
  if (!element.IsEnabled() || element.IsReadOnly() || !element.SuggestedValue().empty())
    return;
  if (element.IsInput() && !element.IsTextField()) return;
  const std::u16string value = element.EditingValue();
  // With "abc" typed and the caret required at the end, start and end must both be 3; a caret at 1
  // or a selection from 0 to 3 closes the popup.
  if (value.size() > kMaxSuggestionTextLength ||
      (value.empty() && !trigger.allow_empty_value) ||
      (trigger.require_caret_at_end &&
       (element.SelectionStart() != element.SelectionEnd() ||
        element.SelectionEnd() != value.size()))) {
    ClosePopup();
    return;
  }
  std::vector<std::u16string> values, labels;
  // A control that is not an input gets this far too, and is sent with both lists empty.
  if (element.IsInput()) {
    element.FilteredDataListOptions(&values, &labels);
    TrimForMessage(&values);
    TrimForMessage(&labels);
  }
  float x, y, width, height;
  element.BoundsInViewport(&x, &y, &width, &height);
  Driver()->ShowAutofillPopup(gfx::RectF(x, y, width, height), values, labels);
}

void DataListAutofillAgent::AcceptDataListSuggestion(const std::u16string& value) {
  blink::WebFormControlElement focused = FocusedControl();
  // The focus is looked up when the message arrives, so a choice made after focus left the inputs
  // is dropped.
  if (!focused.IsNull() && focused.IsInput()) focused.SetAutofillValue(value);
}

}  // namespace kestrune
