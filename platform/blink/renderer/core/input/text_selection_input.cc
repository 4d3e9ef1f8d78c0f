// Selecting the page's text with the mouse: the document's selection
// (window.getSelection()) placed, extended and grown to words and
// paragraphs by presses and drags over laid out text.
#include <glib.h>

#include <string>

#include "blink/public/common/input/web_mouse_event.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/input/event_handler.h"

namespace blink {

namespace {

// Combining marks count as word characters, so a letter followed by a separate accent is not split
// into two words.
bool IsWordCharacter(gunichar c) {
  return g_unichar_isalnum(c) || c == '_' || g_unichar_ismark(c);
}

// The UTF-16 offsets of the word around `offset` in `text`.
void WordAround(const Text& text, unsigned offset, unsigned* begin,
                unsigned* end) {
  const std::string& data = text.data();
  // DOM offsets count UTF-16 units while the string is walked in UTF-8 bytes. The offset is turned
  // into bytes here and both results are turned back at the end; mixing the two goes wrong at the
  // first non-ASCII letter.
  size_t at = Utf8OffsetOfUtf16(data, offset);
  size_t from = at;
  while (from > 0) {
    const char* previous = g_utf8_find_prev_char(data.c_str(), data.c_str() + from);
    if (!previous || !IsWordCharacter(g_utf8_get_char(previous)))
      break;
    from = static_cast<size_t>(previous - data.c_str());
  }
  // Both walks start at the same place, so with no word character on either side the range is
  // empty: offset 4 in "foo, bar" lies between the comma and the space and gives 4 to 4.
  size_t to = at;
  while (to < data.size() && IsWordCharacter(g_utf8_get_char(data.c_str() + to)))
    to = static_cast<size_t>(g_utf8_next_char(data.c_str() + to) - data.c_str());
  *begin = static_cast<unsigned>(Utf16Length(std::string_view(data).substr(0, from)));
  *end = static_cast<unsigned>(Utf16Length(std::string_view(data).substr(0, to)));
}

}  // namespace

// Sets selecting_text_, which TextSelectionDrag obeys. A single press leaves it on; a double or
// triple press turns it off again, so that moving the mouse afterwards does not shrink the chosen
// word or paragraph.
void EventHandler::TextSelectionPress(const WebMouseEvent& event, int clicks) {
  Document* document = frame_.GetDocument();
  DOMSelection* selection = document ? document->GetSelection() : nullptr;
  LocalFrameView* view = frame_.View();
  if (!selection || !view)
    return;
  gfx::PointF p = event.PositionInWidget();
  Node* node = nullptr;
  unsigned offset = 0;
  IgnoreException es;
  if (!view->TextPositionAtPoint(p.x(), p.y(), &node, &offset)) {
    // A press beside all text lets go of the selection.
    if (clicks == 1 && !(event.GetModifiers() & WebInputEvent::kShiftKey))
      selection->removeAllRanges();
    selecting_text_ = false;
    return;
  }
  selecting_text_ = true;
  if (clicks >= 3) {
    // The paragraph: the nearest ancestor laid out as a block.
    Element* block = node->parentElement();
    // Climbs while the computed display starts with "inline", which takes in inline-block and
    // inline-flex too. The topmost element ends the climb whatever its display.
    while (block && block->parentElement() &&
           view->ComputedValue(*block, "display").rfind("inline", 0) == 0)
      block = block->parentElement();
    if (block)
      selection->selectAllChildren(block, es);
    selecting_text_ = false;
  } else if (clicks == 2) {
    unsigned begin = 0, end = 0;
    // The cast holds only as long as TextPositionAtPoint reports Text nodes and nothing else.
    WordAround(static_cast<Text&>(*node), offset, &begin, &end);
    selection->setBaseAndExtent(node, begin, node, end, es);
    selecting_text_ = false;
  } else if ((event.GetModifiers() & WebInputEvent::kShiftKey) &&
             selection->rangeCount()) {
    // The anchor stays where it was and only the focus moves. Without an existing range there is
    // no anchor to keep, so a shifted press then places a caret like a plain one.
    selection->extend(node, offset, es);
  } else {
    selection->collapse(node, offset, es);
  }
}

void EventHandler::TextSelectionDrag(const WebMouseEvent& event) {
  // The button is tested as well as the flag, since the flag stays set after the release.
  if (!selecting_text_ ||
      !(event.GetModifiers() & WebInputEvent::kLeftButtonDown))
    return;
  Document* document = frame_.GetDocument();
  DOMSelection* selection = document ? document->GetSelection() : nullptr;
  LocalFrameView* view = frame_.View();
  if (!selection || !view || !selection->rangeCount())
    return;
  gfx::PointF p = event.PositionInWidget();
  Node* node = nullptr;
  unsigned offset = 0;
  if (!view->TextPositionAtPoint(p.x(), p.y(), &node, &offset))
    return;
  // Mouse moves within one character give the same position; leaving early spares the selection a
  // change that changes nothing.
  if (node == selection->focusNode() && offset == selection->focusOffset())
    return;
  IgnoreException es;
  selection->extend(node, offset, es);
}

// True means the copy is dealt with, either by the page cancelling the event or by text handed to
// the client; false means there was nothing to copy.
bool EventHandler::CopySelection(bool offered) {
  Document* document = frame_.GetDocument();
  DOMSelection* selection = document ? document->GetSelection() : nullptr;
  // Ctrl+C copies only what is selected; the edit command's copy was
  // offered to the page already.
  if (!offered && (!selection || selection->isCollapsed())) return false;
  // The page may copy something else instead.
  if (!offered && ClipboardEventCancelled("copy", std::string())) return true;
  // Tested again after the event, because a page's copy handler can collapse the selection, and
  // because the first test is passed over when `offered` is set.
  if (!selection || selection->isCollapsed())
    return false;
  if (FrameClient* client = frame_.client())
    client->WriteTextToClipboard(selection->toString());
  return true;
}

}  // namespace blink
