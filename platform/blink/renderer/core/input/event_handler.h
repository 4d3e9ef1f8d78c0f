#ifndef BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_
#define BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"

namespace blink {

class Element;
struct DragDataStore;
struct PageDrag;
class HTMLFormControlElement;
class HTMLIFrameElement;
class HTMLInputElement;
class LocalFrame;
class WebKeyboardEvent;
class WebMouseEvent;
class WebMouseWheelEvent;

// What the user does with the mouse, the wheel and the keyboard, made into
// the page's events and their default actions: hit testing against the
// layout, :hover and :active, focus (by click and by Tab in tabindex
// order), clicks on links, buttons, checkboxes and radios, text entry
// with caret and selection in inputs and textareas (offered to the page
// as beforeinput first), choosing in a select with the keys, and
// scrolling with the wheel and the keys.
class EventHandler {
 public:
  explicit EventHandler(LocalFrame& frame);
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;
  ~EventHandler();

  // Takes the mouse before the page (the DevTools' inspect mode): called
  // with "mousemove", "mousedown" or "mouseup", true when it took the
  // event. Null: none.
  using MouseInterceptor =
      std::function<bool(const char* type, const WebMouseEvent& event)>;
  void SetMouseInterceptor(MouseInterceptor interceptor) {
    mouse_interceptor_ = std::move(interceptor);
  }

  // Each returns whether the page cancelled the event (preventDefault).
  bool HandleMouseMove(const WebMouseEvent& event);
  bool HandleMousePress(const WebMouseEvent& event);
  bool HandleMouseRelease(const WebMouseEvent& event);
  // The pointer left the page.
  void HandleMouseLeave(const WebMouseEvent& event);
  bool HandleWheel(const WebMouseWheelEvent& event);
  bool HandleKeyEvent(const WebKeyboardEvent& event);
  // Text committed by an input method (or typed): goes to the focused
  // text control.
  void InsertText(const std::string& text);
  // The input method's composition (composition_input.cc): the text it
  // composes now goes in the focused field in place of what it composed
  // before (empty: given up), with compositionstart/update/end around;
  // committed text ends the composition, or is typed when there was none.
  void SetComposition(const std::string& text);
  void CommitComposition(const std::string& text);

  // Moves focus to the next (or previous) element in tabindex order,
  // wrapping around. Returns whether an element got focus.
  bool AdvanceFocus(bool forward);
  // The document's focus moved (by the user or a script).
  void FocusChanged(Element* old_focus, Element* new_focus);
  // The frame shows another document.
  void DocumentChanged();
  // An editing command of the embedder's ("undo", "redo", "cut", "copy",
  // "paste", "pasteAndMatchStyle", "delete", "selectAll", "unselect",
  // "replace", "replaceMisspelling", "insertText", "scrollToTop",
  // "scrollToBottom", "centerSelection") on what has the focus: a text
  // control, an editable element, or the document's selection
  // (core/editing/editing_commands.cc). `value` is the text the command
  // puts in. Returns whether the command did anything.
  bool ExecuteEditCommand(const std::string& command, const std::string& value);

  // A drag from another program (files from the desktop) at `event`'s
  // point: what it carries is in `store`. Each answers the operation a
  // drop there does ("none", "copy", "link" or "move"); the drop answers
  // what it did.
  std::string ExternalDragOver(const WebMouseEvent& event,
                               std::shared_ptr<DragDataStore> store);
  void ExternalDragLeave(const WebMouseEvent& event);
  std::string ExternalDrop(const WebMouseEvent& event,
                           std::shared_ptr<DragDataStore> store);

 private:
  MouseInterceptor mouse_interceptor_;
  Element* HitTest(const WebMouseEvent& event);
  // The frame of the iframe `owner` when the event's point is over its
  // content (anywhere, unless `inside`), with `local` set to the event in
  // that frame's viewport coordinates.
  template <typename T>
  LocalFrame* Subframe(Element* owner, const T& event, T* local, bool inside);
  // The frame of the focused iframe, which takes the keys.
  LocalFrame* FocusedSubframe();
  void LeaveHoveredSubframe(const WebMouseEvent& event);
  bool DispatchMouseEvent(const std::string& type, const WebMouseEvent& event,
                          Element* target, Element* related, bool bubbles,
                          bool cancelable, int detail);
  void UpdateHover(const WebMouseEvent& event, Element* target);
  // A mouse event while the pointer is locked: to `locked` only (and a
  // click when press and release both went there).
  bool HandleLockedMouse(const std::string& type, const WebMouseEvent& event,
                         Element& locked);
  // Focus for the user: commits the edits of the control losing it.
  void FocusForUser(Element* element, bool from_keyboard);
  // Text controls.
  HTMLFormControlElement* FocusedTextControl();
  size_t TextOffsetAt(HTMLFormControlElement& control, double x, double y);
  bool EditKey(HTMLFormControlElement& control, const std::string& key,
               int modifiers);
  void InsertTextInto(HTMLFormControlElement& control, const std::string& text,
                      const std::string& input_type);
  bool DefaultKeyAction(const std::string& key, int modifiers,
                        Element* target);
  void ImplicitSubmission(HTMLFormControlElement& control);
  void ClickFromKeyboard(Element& element);
  bool ScrollByKeys(const std::string& key, Element* target);

  // Form controls (form_control_input.cc): the list of an open select,
  // a range's thumb, a number field's step buttons and their keys. Each
  // returns whether it took the event.
  bool PopupMousePress(const WebMouseEvent& event);
  bool PopupMouseMove(const WebMouseEvent& event);
  bool PopupMouseRelease(const WebMouseEvent& event);
  bool PopupKey(const WebKeyboardEvent& event, const std::string& key);
  void ControlMousePress(Element& target, const WebMouseEvent& event);
  bool ControlMouseDrag(const WebMouseEvent& event);
  void ControlMouseRelease();
  bool ControlKey(const std::string& key, int modifiers, Element* focused);
  void DragRangeTo(HTMLInputElement& range, double x);

  // The document's selection with the mouse (text_selection_input.cc): a
  // press places it (two select a word, three a paragraph; shift extends),
  // a drag extends it.
  void TextSelectionPress(const WebMouseEvent& event, int clicks);
  void TextSelectionDrag(const WebMouseEvent& event);
  // Ctrl+C: a copy event (unless `offered` already), then (unless
  // cancelled) the selected text onto the clipboard. False when nothing
  // is selected.
  bool CopySelection(bool offered = false);
  // copy, cut or paste offered to the page first (clipboard_events.cc):
  // true when it cancelled the event and so did the work itself.
  // `pasted` is the clipboard's text a paste puts in.
  bool ClipboardEventCancelled(const std::string& command,
                               const std::string& pasted);

  // Drags of the page's elements (drag_input.cc). Each returns whether
  // the drag took the event.
  void DragPress(Element* target, const WebMouseEvent& event);
  bool DragMove(const WebMouseEvent& event);
  bool DragRelease(const WebMouseEvent& event);
  bool DragKey(const std::string& key);
  // Fires dragenter/dragleave/dragover for the pointer at `event`, and
  // sets the drag's operation.
  void UpdateDragTarget(const WebMouseEvent& event);
  void StartDragImage(const WebMouseEvent& event);
  // Fires drop (or dragleave when nothing would be dropped) and ends the
  // target's side of the drag.
  void FinishDragTarget(const WebMouseEvent& event);
  bool DispatchDragEvent(const std::string& type, const WebMouseEvent& event,
                         Element* target, Element* related,
                         std::string* drop_effect);
  std::unique_ptr<PageDrag> drag_;
  // The field an input method composes in, and where its text is there
  // (bytes of the value).
  void FireComposition(const std::string& type, const std::string& data);
  void ReplaceComposition(const std::string& text, bool composing);
  void EndComposition(const std::string& data);
  scoped_refptr<HTMLFormControlElement> composing_in_;
  size_t composition_start_ = 0;
  size_t composition_length_ = 0;

  // Undo history (editing_commands.cc): each edit of a text control or an
  // editable element records what was there before it.
  struct EditSnapshot {
    std::string value;
    size_t start = 0;
    size_t end = 0;
  };
  struct EditStacks {
    std::vector<EditSnapshot> undo;
    std::vector<EditSnapshot> redo;
  };
  void RecordEdit(Element& edited);
  bool EditableCommand(Element& host, const std::string& command,
                       const std::string& value);
  bool TextControlCommand(HTMLFormControlElement& control,
                          const std::string& command, const std::string& value);
  bool Undo(Element& edited, bool redo);
  // Tells the frame's client of the link under the pointer when it changed
  // (editing_commands.cc).
  void ReportTargetURL(Element* hovered);
  std::string target_url_;

 public:
  // Whether an edit of the element can be undone (redone).
  bool CanUndo(Element& edited, bool redo) const;

 private:
  std::map<scoped_refptr<Element>, EditStacks> edit_history_;

  LocalFrame& frame_;
  scoped_refptr<Element> hovered_;
  // The iframe the pointer is over, and the one a press went into (which
  // gets the moves and the release until then).
  scoped_refptr<Element> hovered_frame_owner_;
  scoped_refptr<Element> pressed_frame_owner_;
  // Whether the last wheel event scrolled anything.
  bool wheel_scrolled_ = false;
  // The target of the last press, for the click after its release.
  scoped_refptr<Element> pressed_;
  int pressed_button_ = -1;
  // A text control a press started a selection in (extended by drags).
  scoped_refptr<HTMLFormControlElement> selecting_in_;
  // Whether a press in the page's text is selecting it.
  bool selecting_text_ = false;
  size_t selection_anchor_ = 0;
  // A keydown the page cancelled: its keypress and text do not happen.
  bool suppress_key_press_ = false;
  // Space pressed on a button-like element clicks it when released.
  scoped_refptr<Element> space_pressed_on_;
  // The range whose thumb the pointer drags.
  scoped_refptr<HTMLInputElement> dragging_range_;
  // The select whose list the last press closed (a press on a select
  // with its list open closes it rather than opening it again).
  scoped_refptr<Element> popup_closed_for_;
  // The last press went to the list of an open select.
  bool press_in_popup_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_
