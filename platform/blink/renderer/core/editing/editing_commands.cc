// The embedder's editing commands (the Edit menu, webContents.undo() and
// the like) on what has the focus in a frame: a text control's value and
// selection, an editable element's content and the document's selection,
// with an undo history of the edits made to each.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/editing/text_field_editor.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/input/event_handler.h"

namespace blink {

namespace {

// Markup from the clipboard as a paste puts it in: parsed in `context`,
// without what would run script or load other documents (the markup is
// another page's, or anyone's).
scoped_refptr<DocumentFragment> PastedFragment(Element& context,
                                               const std::string& html) {
  // Null on a parse failure; the callers then go on as if there were no markup.
  ExceptionState es;
  scoped_refptr<DocumentFragment> fragment = context.ParseFragment(html, es);
  if (!fragment || es.HadException()) return nullptr;
  static constexpr std::string_view kDropped[] = {
      "script", "style", "iframe", "frame", "object", "embed", "link",
      "meta", "base", "template", "noscript", "form", "input", "textarea",
      "select", "button"};
  // Removal waits until the walk is over, because NextInPreOrder() needs the current node still in
  // its place. The references keep the collected nodes alive until then.
  std::vector<scoped_refptr<Node>> dropped;
  for (Node* node = fragment->firstChild(); node;) {
    if (!node->IsElementNode()) {
      node = node->NextInPreOrder(fragment.get());
      continue;
    }
    auto* element = static_cast<Element*>(node);
    // Elements of other namespaces, such as SVG and MathML, go whole.
    bool drop = !element->IsHTMLNamespace();
    for (std::string_view name : kDropped)
      drop = drop || element->HasTagName(name);
    if (drop) {
      dropped.emplace_back(node);
      // The subtree leaves with its root, so its descendants need no look.
      node = node->NextInPreOrderSkippingChildren(fragment.get());
      continue;
    }
    for (const std::string& name : element->getAttributeNames()) {
      const std::string lower = base::ToLowerASCII(name);
      // A working copy for the comparison; the attribute itself is not rewritten. Lower case and
      // without spaces or control characters, "Java\tScript:f()" becomes "javascript:f()" and
      // matches below.
      std::string value =
          base::ToLowerASCII(element->getAttribute(name).value_or(""));
      value.erase(std::remove_if(value.begin(), value.end(),
                                 [](char c) { return c <= ' '; }),
                  value.end());
      // Event handlers and script URLs would run code. A pasted `id` could duplicate one in the
      // page, and a pasted `contenteditable` would change what can be edited inside the host.
      if (lower.starts_with("on") || value.starts_with("javascript:") ||
          lower == "contenteditable" || lower == "id")
        element->removeAttribute(name);
    }
    node = node->NextInPreOrder(fragment.get());
  }
  for (scoped_refptr<Node>& node : dropped) node->remove();
  return fragment;
}

// The text a paste of `html` types where no markup goes.
std::string TextOfMarkup(Document& document, const std::string& html) {
  // Parsing needs a context element; a document without a body uses its root element.
  Element* context = document.body() ? static_cast<Element*>(document.body())
                                     : document.documentElement();
  if (!context) return std::string();
  // Goes through the same filter, since textContent would otherwise include the source of script
  // and style elements.
  scoped_refptr<DocumentFragment> fragment = PastedFragment(*context, html);
  return fragment ? fragment->textContent().value_or("") : std::string();
}

// How many edits of one element can be undone.
constexpr size_t kMaxUndoSteps = 100;

bool IsEditableHost(const Element& element) {
  // A bare attribute counts as editable, since its value is not "false".
  const std::string* editable = element.FastGetAttribute("contenteditable");
  return editable && *editable != "false";
}

// The outermost editable element around `node`.
Element* EditableHostOf(Node* node) {
  // Going on to the root lets a later match replace an earlier one. For an editable paragraph in
  // an editable div the div is returned, so both share one undo history.
  Element* host = nullptr;
  for (Element* e = node && node->IsElementNode() ? static_cast<Element*>(node)
                    : node                       ? node->parentElement()
                                                 : nullptr;
       e; e = e->parentElement()) {
    if (IsEditableHost(*e)) host = e;
  }
  return host;
}

void FireInput(Element& target, const std::string& input_type,
               const std::optional<std::string>& data) {
  // Sent after the change is made and therefore not marked cancelable. Listeners run page code, so
  // the caller must hold a reference to `target`.
  InputEventInit init;
  init.bubbles = true;
  init.composed = true;
  init.input_type = input_type;
  init.data = data;
  scoped_refptr<InputEvent> event = InputEvent::Create("input", init);
  event->SetTrusted(true);
  target.DispatchEvent(*event);
  // Told after the listeners have run, so the spell checker sees the content as they left it.
  if (DocumentClient* client = target.GetDocument().client()) {
    if (SpellChecker* spelling = client->GetSpellChecker())
      spelling->ElementEdited(target);
  }
}

// Whether the page lets an edit of `target` happen (beforeinput).
bool OfferEdit(Element& target, const std::string& input_type,
               const std::optional<std::string>& data) {
  // Must come before the change. The listeners may move the selection or alter the tree, so
  // callers read again afterwards whatever they rely on. The result is false when the page
  // cancelled the event.
  InputEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  init.input_type = input_type;
  init.data = data;
  scoped_refptr<InputEvent> event = InputEvent::Create("beforeinput", init);
  event->SetTrusted(true);
  return target.DispatchEvent(*event);
}

bool IsReadOnlyControl(HTMLFormControlElement& control) {
  return control.FastHasAttribute("readonly") || control.IsDisabledFormControl();
}

std::string SelectedValue(HTMLFormControlElement& control) {
  const std::string value = control.TextControlValue();
  // The offsets may lie beyond the value. For "hello" with 2 and 9, `start` is 2 and `end` is cut
  // to 5, giving "llo". Limiting `start` first also keeps the bounds given to clamp in order.
  const size_t start = std::min(control.SelectionStartOffset(), value.size());
  const size_t end = std::clamp(control.SelectionEndOffset(), start, value.size());
  return value.substr(start, end - start);
}

}  // namespace

// To be called before the edit, as the snapshot is the state Undo() goes back to. A form control
// is recorded with its value and selection, another element by its markup alone.
void EventHandler::RecordEdit(Element& edited) {
  EditSnapshot snapshot;
  if (edited.IsFormControlOrOption()) {
    auto& control = static_cast<HTMLFormControlElement&>(edited);
    snapshot.value = control.TextControlValue();
    snapshot.start = control.SelectionStartOffset();
    snapshot.end = control.SelectionEndOffset();
  } else {
    snapshot.value = edited.innerHTML();
  }
  EditStacks& stacks = edit_history_[&edited];
  // Same content as the last step means nothing but the selection can differ, so the step is
  // refreshed instead of repeated. Otherwise an undo could appear to do nothing.
  if (!stacks.undo.empty() && stacks.undo.back().value == snapshot.value) {
    stacks.undo.back() = std::move(snapshot);
  } else {
    // The 101st step pushes out the oldest one.
    stacks.undo.push_back(std::move(snapshot));
    if (stacks.undo.size() > kMaxUndoSteps)
      stacks.undo.erase(stacks.undo.begin());
  }
  // A new edit is a new branch: what was undone can no longer be redone.
  stacks.redo.clear();
}

// Undo and redo are one operation with the stacks exchanged. After edits from A to B to C the undo
// stack holds A and B: undo takes B, puts the current C on the redo stack and shows B. Returns
// false when there is nothing to go back to.
bool EventHandler::Undo(Element& edited, bool redo) {
  auto it = edit_history_.find(&edited);
  if (it == edit_history_.end()) return false;
  std::vector<EditSnapshot>& from = redo ? it->second.redo : it->second.undo;
  std::vector<EditSnapshot>& to = redo ? it->second.undo : it->second.redo;
  if (from.empty()) return false;
  // Moved into a local, and both stacks are finished with before OfferEdit() runs page code, which
  // could start another command and change the history behind these references.
  EditSnapshot target = std::move(from.back());
  from.pop_back();
  const std::string input_type = redo ? "historyRedo" : "historyUndo";
  if (edited.IsFormControlOrOption()) {
    auto& control = static_cast<HTMLFormControlElement&>(edited);
    // Listeners may remove the control from the page; the reference keeps it alive to the end.
    scoped_refptr<HTMLFormControlElement> protect(&control);
    to.push_back({control.TextControlValue(), control.SelectionStartOffset(),
                  control.SelectionEndOffset()});
    if (!OfferEdit(control, input_type, std::nullopt)) return true;
    control.ApplyUserEdit(target.value, target.end, input_type, std::nullopt);
    // Brings back both ends of the recorded selection, not just a caret.
    control.SetSelectionOffsets(target.start, target.end);
    return true;
  }
  scoped_refptr<Element> protect(&edited);
  // The offsets are zero because an editable element is restored without them.
  to.push_back({edited.innerHTML(), 0, 0});
  if (!OfferEdit(edited, input_type, std::nullopt)) return true;
  ExceptionState exception_state;
  edited.setInnerHTML(target.value, exception_state);
  if (Document* document = frame_.GetDocument()) {
    ExceptionState ignored;
    // Setting innerHTML replaced the nodes the selection stood in, so the caret is placed anew at
    // the end of the content.
    document->GetSelection()->selectAllChildren(&edited, ignored);
    document->GetSelection()->collapseToEnd(ignored);
  }
  FireInput(edited, input_type, std::nullopt);
  return true;
}

// Returns whether the command was handled here. The order matters: selecting and copying come
// before the read-only test so that they work in a read-only field, and what follows it changes
// the value.
bool EventHandler::TextControlCommand(HTMLFormControlElement& control,
                                      const std::string& command,
                                      const std::string& value) {
  scoped_refptr<HTMLFormControlElement> protect(&control);
  const size_t length = control.TextControlValue().size();
  const size_t start = control.SelectionStartOffset();
  const size_t end = control.SelectionEndOffset();
  if (command == "selectAll") {
    control.SetSelectionOffsets(0, length);
    return true;
  }
  if (command == "unselect") {
    // Collapses to the end of the selection; the text stays.
    control.SetSelectionOffsets(end, end);
    return true;
  }
  if (command == "undo" || command == "redo")
    return Undo(control, command == "redo");
  if (command == "copy" || command == "cut") {
    // Nothing selected: the clipboard keeps what it has.
    if (start == end) return false;
    // A password field's text does not leave it.
    if (control.HasTagName("input") &&
        static_cast<HTMLInputElement&>(control).type() == "password")
      return false;
    if (FrameClient* client = frame_.client())
      client->WriteTextToClipboard(SelectedValue(control));
    // In a read-only control a cut acts as a copy: the text reaches the clipboard and stays in the
    // field.
    if (command == "copy" || IsReadOnlyControl(control)) return true;
    // Inserting an empty string over the selection is how text is deleted here.
    InsertTextInto(control, std::string(), "deleteByCut");
    return true;
  }
  if (IsReadOnlyControl(control)) return false;
  // The caller supplies the pasted text in `value`; the clipboard is not read here.
  if (command == "paste" || command == "pasteAndMatchStyle") {
    InsertTextInto(control, value, "insertFromPaste");
    return true;
  }
  if (command == "pasteHTML") {
    // A text control takes the markup's text only.
    InsertTextInto(control, TextOfMarkup(control.GetDocument(), value),
                   "insertFromPaste");
    return true;
  }
  if (command == "insertText") {
    InsertTextInto(control, value, "insertText");
    return true;
  }
  if (command == "replace") {
    InsertTextInto(control, value, "insertReplacementText");
    return true;
  }
  if (command == "replaceMisspelling") {
    // The word at the caret is what a spelling suggestion replaces.
    TextFieldEditor editor(control.HasTagName("textarea"));
    // The editor is a scratch object used to find the word's bounds. They become the control's
    // selection, which the insertion then replaces.
    editor.SetValue(control.TextControlValue());
    editor.SelectWordAt(start);
    control.SetSelectionOffsets(editor.selection_start(), editor.selection_end());
    InsertTextInto(control, value, "insertReplacementText");
    return true;
  }
  if (command == "delete") {
    // With a selection, that is what goes; with only a caret, the command acts as a press of the
    // Delete key.
    if (start != end)
      InsertTextInto(control, std::string(), "deleteContent");
    else
      EditKey(control, "Delete", 0);
    return true;
  }
  return false;
}

// Runs in a fixed order: commands that change no content return early, then the command is turned
// into an input type and data, offered to the page, recorded for undo, carried out on the range
// and announced with an input event.
bool EventHandler::EditableCommand(Element& host, const std::string& command,
                                   const std::string& value) {
  Document* document = frame_.GetDocument();
  if (!document) return false;
  // The page's listeners may detach the host while the command is under way.
  scoped_refptr<Element> protect(&host);
  DOMSelection* selection = document->GetSelection();
  Range* range = selection->range();
  // The selection counts only inside the element.
  const bool inside = range && EditableHostOf(range->startContainer()) == &host &&
                      EditableHostOf(range->endContainer()) == &host;
  ExceptionState es;
  if (command == "selectAll") {
    selection->selectAllChildren(&host, es);
    return true;
  }
  if (command == "unselect") {
    // A selection elsewhere is left alone and the command reported as not handled.
    if (inside) selection->collapseToEnd(es);
    return inside;
  }
  if (command == "undo" || command == "redo")
    return Undo(host, command == "redo");
  if (command == "copy" || command == "cut") {
    if (!inside || range->collapsed()) return false;
    // Written before beforeinput is sent, so a cut that the page cancels there has still filled
    // the clipboard.
    if (FrameClient* client = frame_.client())
      client->WriteTextToClipboard(range->toString());
    if (command == "copy") return true;
  }
  if (command == "replaceMisspelling") {
    // The misspelled word at the caret is what a suggestion replaces.
    if (SpellChecker* spelling = frame_.GetSpellChecker();
        spelling && spelling->SelectMisspelledWordAtSelection(host))
      range = selection->range();
  }
  std::string input_type;
  // Stays without a value for deletions, which tells the insertion step below that there is no
  // text to put in.
  std::optional<std::string> data;
  if (command == "cut") {
    input_type = "deleteByCut";
  } else if (command == "delete") {
    input_type = "deleteContent";
  } else if (command == "paste" || command == "pasteAndMatchStyle") {
    input_type = "insertFromPaste";
    data = value;
  } else if (command == "pasteHTML") {
    input_type = "insertFromPaste";
    // The events carry the plain text; the markup itself is parsed separately, in the host, when
    // it is inserted.
    data = TextOfMarkup(*document, value);
  } else if (command == "insertText") {
    input_type = "insertText";
    data = value;
  } else if (command == "replace" || command == "replaceMisspelling") {
    input_type = "insertReplacementText";
    data = value;
  } else {
    // An unknown command leaves before any event is sent or any history recorded.
    return false;
  }
  // A cancelled edit counts as handled, so the caller does not try another way.
  if (!OfferEdit(host, input_type, data)) return true;
  // The page's beforeinput may have moved the selection.
  range = selection->range();
  if (!range || EditableHostOf(range->startContainer()) != &host) {
    // No caret in it: the text goes at its end.
    selection->selectAllChildren(&host, es);
    selection->collapseToEnd(es);
    range = selection->range();
    if (!range) return false;
  }
  // collapse() below gives the selection a new range and drops its reference to this one, which is
  // still in use.
  scoped_refptr<Range> protect_range(range);
  // After OfferEdit(), so a cancelled edit adds no undo step, and before the first change, so the
  // snapshot has the old content.
  RecordEdit(host);
  if (command == "delete" && range->collapsed()) {
    // Forward delete of the character after the caret.
    Node* node = range->startContainer();
    if (!node->IsTextNode()) return true;
    auto* text = static_cast<Text*>(node);
    const unsigned offset = range->startOffset();
    // At the end of the text there is no character to delete, and `units[offset]` below would be
    // out of bounds.
    if (offset >= text->length()) return true;
    // DOM offsets count UTF-16 units while the data is UTF-8. With the caret at 1 in "a" followed
    // by an emoji, the unit there is a high surrogate, so `next` is 3 and the pair goes as a
    // whole. The minimum below covers a lone surrogate at the end.
    const std::u16string units = base::UTF8ToUTF16(text->data());
    const unsigned next =
        offset + ((units[offset] >= 0xD800 && units[offset] < 0xDC00) ? 2 : 1);
    range->setEnd(text, std::min<unsigned>(next, text->length()), es);
  }
  // Text that is typed or pasted replaces the selection; a collapsed range loses nothing.
  range->deleteContents(es);
  scoped_refptr<DocumentFragment> markup =
      command == "pasteHTML" ? PastedFragment(host, value) : nullptr;
  // `last` is taken beforehand because insertion moves the children out of the fragment. If it
  // ends up at index 2 of its parent, the caret goes to offset 3.
  if (markup && markup->lastChild()) {
    // The clipboard's markup keeps its elements; the caret goes after it.
    scoped_refptr<Node> last(markup->lastChild());
    range->insertNode(markup.get(), es);
    if (Node* parent = last->parentNode())
      selection->collapse(parent, last->NodeIndex() + 1, es);
  } else if (data && !data->empty()) {
    // A text node, so characters such as "<" in the data appear as typed and are not parsed.
    scoped_refptr<Text> inserted = Text::Create(*document, *data);
    range->insertNode(inserted.get(), es);
    selection->collapse(inserted.get(), inserted->length(), es);
  } else {
    // Nothing to insert: the caret stays where the deleted content began.
    selection->collapse(range->startContainer(), range->startOffset(), es);
  }
  FireInput(host, input_type, data);
  return true;
}

bool EventHandler::ExecuteEditCommand(const std::string& command,
                                      const std::string& value) {
  // Passed down frame by frame until one has no focused subframe; the clipboard event is then sent
  // in that frame alone.
  if (LocalFrame* child = FocusedSubframe())
    return child->GetEventHandler().ExecuteEditCommand(command, value);
  Document* document = frame_.GetDocument();
  LocalFrameView* view = frame_.View();
  if (!document) return false;
  // The page hears of copy, cut and paste first.
  if (ClipboardEventCancelled(command, value)) return true;
  if (command == "scrollToTop") return ScrollByKeys("Home", nullptr);
  if (command == "scrollToBottom") return ScrollByKeys("End", nullptr);
  // A focused text control has the final word: a command it does not know returns false and does
  // not fall through to the document's selection.
  if (HTMLFormControlElement* control = FocusedTextControl()) {
    if (command == "centerSelection") {
      if (view)
        view->ScrollIntoView(*control, ScrollAlignment::kCenter,
                             ScrollAlignment::kCenter);
      return view != nullptr;
    }
    return TextControlCommand(*control, command, value);
  }
  // An editable element: the focused one, else the one the selection is
  // in (a click into one places the caret without focusing it).
  Element* host = EditableHostOf(document->FocusedElement());
  if (!host && document->GetSelection()->range())
    host = EditableHostOf(document->GetSelection()->range()->startContainer());
  // EditableCommand() has no case for centerSelection, so that one goes on to the code below.
  if (host && command != "centerSelection")
    return EditableCommand(*host, command, value);
  // Nothing editable has the focus: the document's selection.
  DOMSelection* selection = document->GetSelection();
  ExceptionState es;
  if (command == "selectAll") {
    if (Element* body = document->body()) selection->selectAllChildren(body, es);
    return true;
  }
  if (command == "unselect") {
    selection->removeAllRanges();
    return true;
  }
  // ClipboardEventCancelled() has already sent the copy event above.
  if (command == "copy") return CopySelection(/*offered=*/true);
  if (command == "centerSelection") {
    Range* range = selection->range();
    // Scrolling takes an element, so a selection that starts in a text node uses the parent.
    Element* at = range ? (range->startContainer()->IsElementNode()
                               ? static_cast<Element*>(range->startContainer())
                               : range->startContainer()->parentElement())
                        : nullptr;
    if (!at || !view) return false;
    view->ScrollIntoView(*at, ScrollAlignment::kCenter, ScrollAlignment::kCenter);
    return true;
  }
  return false;
}

bool EventHandler::CanUndo(Element& edited, bool redo) const {
  // Uses find() so that asking does not create an empty history for the element.
  auto it = edit_history_.find(scoped_refptr<Element>(&edited));
  if (it == edit_history_.end()) return false;
  return redo ? !it->second.redo.empty() : !it->second.undo.empty();
}

void EventHandler::ReportTargetURL(Element* hovered) {
  std::string url;
  // The nearest link around the hovered element wins. With no link, or a null `hovered`, the URL
  // stays empty, and that is reported when the pointer leaves a link.
  for (Element* e = hovered; e; e = e->parentElement()) {
    if ((e->HasTagName("a") || e->HasTagName("area")) &&
        e->FastHasAttribute("href")) {
      url = e->GetDocument().CompleteURL(*e->FastGetAttribute("href")).spec();
      break;
    }
  }
  // Moving between elements inside one link gives the same URL, so the client hears of it once.
  if (url == target_url_) return;
  target_url_ = url;
  if (FrameClient* client = frame_.client()) client->TargetURLChanged(GURL(url));
}

}  // namespace blink
