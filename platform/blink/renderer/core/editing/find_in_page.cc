/*
 * Searches the text of a frame's document and keeps the hits as ranges of text nodes. Collect
 * flattens the rendered text into one UTF-16 buffer, remembers where each node's text starts in
 * it, and maps a hit back to offsets in those nodes. Find either collects anew or steps the active
 * index, then Report scrolls to the active match and returns its ordinal and bounding box. Paint
 * and Stop work from the same match list, and Stop reads the active match before emptying it. An
 * emptied list makes the next Find collect again.
 */
#include "blink/renderer/core/editing/find_in_page.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"

namespace blink {

namespace {

// Elements whose text the user does not read as the page's.
bool IsSkipped(const Element& element) {
  static constexpr std::string_view kSkipped[] = {
      "head", "noscript", "script", "select", "style", "template", "textarea",
      "title"};
  for (std::string_view name : kSkipped)
    if (element.HasTagName(name)) return true;
  return false;
}

// Elements whose text runs on with the text around them.
bool IsInline(const Element& element) {
  static constexpr std::string_view kInline[] = {
      "a",    "abbr", "b",     "bdi",  "bdo",  "big",    "cite", "code",
      "data", "dfn",  "em",    "font", "i",    "kbd",    "label", "mark",
      "q",    "s",    "samp",  "small", "span", "strong", "sub",  "sup",
      "time", "tt",   "u",     "var"};
  for (std::string_view name : kInline)
    if (element.HasTagName(name)) return true;
  return false;
}

// Never in a query, so no match spans two blocks.
constexpr char16_t kBlockBreak = 0;

// Maps one code unit to one code unit, so folding keeps the buffer's length and an offset found in
// folded text is valid in the unfolded text too.
char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Surrogates stay as they are; other characters of the basic plane
  // fold as GLib folds them.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  return static_cast<char16_t>(g_unichar_tolower(c));
}

}  // namespace

FindInPage::~FindInPage() = default;

void FindInPage::Clear() {
  matches_.clear();
  active_ = -1;
}

void FindInPage::Collect(LocalFrame& frame) {
  Clear();
  Document* document = frame.GetDocument();
  LocalFrameView* view = frame.View();
  // An empty query has to stop here: the search loop below advances by the needle's length and
  // would never move on with a length of zero.
  if (!document || !view || query_.empty()) return;
  // Layout comes first because the walk asks the view which elements are rendered.
  view->UpdateLayout();

  // The page's readable text, with where each stretch of it comes from.
  std::u16string buffer;
  struct Run {
    size_t start;
    Text* text;
  };
  std::vector<Run> runs;
  // Set on entering a block but written only once rendered text follows, so nested or empty blocks
  // yield a single break. Two paragraphs "ab" and "cd" give break, "ab", break, "cd", with runs
  // starting at 1 and 4.
  bool pending_break = false;
  const Element* last_parent = nullptr;
  bool last_rendered = false;
  Node* node = document->firstChild();
  while (node) {
    if (node->IsElementNode()) {
      auto* element = static_cast<Element*>(node);
      if (IsSkipped(*element)) {
        node = node->NextInPreOrderSkippingChildren(document);
        continue;
      }
      if (!IsInline(*element)) pending_break = true;
    } else if (node->IsTextNode()) {
      auto* text = static_cast<Text*>(node);
      const Element* parent = text->parentElement();
      // The rendered state is looked up once for successive text nodes of one parent. Text without
      // a parent element counts as not rendered.
      if (parent != last_parent) {
        last_parent = parent;
        last_rendered = parent && view->IsRendered(*parent);
      }
      if (last_rendered && !text->data().empty()) {
        if (pending_break) buffer.push_back(kBlockBreak);
        pending_break = false;
        runs.push_back({buffer.size(), text});
        buffer += base::UTF8ToUTF16(text->data());
      }
    }
    node = node->NextInPreOrder(document);
  }

  // Folding works on a copy, since Find compares the unfolded query_ with the text of the next
  // request.
  std::u16string needle = query_;
  if (!match_case_) {
    for (char16_t& c : buffer) c = Fold(c);
    for (char16_t& c : needle) c = Fold(c);
  }
  size_t run = 0;
  // The search resumes behind the whole hit, so matches never overlap: "aa" is found once in
  // "aaa".
  for (size_t at = buffer.find(needle); at != std::u16string::npos;
       at = buffer.find(needle, at + needle.size())) {
    // Matches come in ascending order, so `run` only moves forward to the last run starting at or
    // before the hit. With "he" at 1 and "llo" at 3, a hit on "hello" spans 1 to 6 and becomes two
    // segments, 0 to 2 of the first node and 0 to 3 of the second.
    const size_t end = at + needle.size();
    while (run + 1 < runs.size() && runs[run + 1].start <= at) ++run;
    Match match;
    for (size_t r = run; r < runs.size() && runs[r].start < end; ++r) {
      const size_t run_end = r + 1 < runs.size() ? runs[r + 1].start : buffer.size();
      const size_t from = std::max(at, runs[r].start);
      const size_t to = std::min(end, run_end);
      if (from >= to) continue;
      match.segments.push_back({runs[r].text,
                              static_cast<unsigned>(from - runs[r].start),
                              static_cast<unsigned>(to - runs[r].start)});
    }
    matches_.push_back(std::move(match));
  }
}

FindInPage::Result FindInPage::Find(LocalFrame& frame, const std::u16string& text,
                                    bool forward, bool match_case,
                                    bool new_session) {
  const bool same_query = text == query_ && match_case == match_case_;
  // An empty list also leads here, either because nothing was found last time or because Clear
  // dropped the matches.
  if (new_session || !same_query || matches_.empty()) {
    query_ = text;
    match_case_ = match_case;
    Collect(frame);
    active_ = matches_.empty() ? -1
              : forward        ? 0
                               : static_cast<int>(matches_.size()) - 1;
  } else {
    const int count = static_cast<int>(matches_.size());
    // Stepping back adds count - 1 rather than subtracting 1, which keeps the operand of % from
    // going negative: with 3 matches, back from 0 gives (0 + 2) % 3 = 2.
    active_ = (active_ + (forward ? 1 : count - 1)) % count;
  }
  // Only the highlights change: a paint, no layout.
  frame.PaintInvalidated();
  return Report(frame);
}

FindInPage::Result FindInPage::Report(LocalFrame& frame) {
  Result result;
  result.matches = static_cast<int>(matches_.size());
  if (active_ < 0 || active_ >= result.matches) return result;
  result.active_match_ordinal = active_ + 1;
  LocalFrameView* view = frame.View();
  const Match& match = matches_[active_];
  if (!view || match.segments.empty()) return result;
  // Scrolling precedes the reading of the rectangles, whose viewport coordinates depend on the
  // scroll position.
  if (Element* parent = match.segments.front().text->parentElement())
    view->ScrollIntoView(*parent, ScrollAlignment::kCenter,
                         ScrollAlignment::kNearest);
  double left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const Segment& segment : match.segments) {
    for (const LayoutRect& rect : view->TextRects(*segment.text, segment.from, segment.to)) {
      // The first rectangle sets the box; starting from the zeros would stretch it to the
      // viewport's origin.
      if (!any) {
        left = rect.x, top = rect.y;
        right = rect.x + rect.width, bottom = rect.y + rect.height;
        any = true;
      }
      left = std::min(left, rect.x);
      top = std::min(top, rect.y);
      right = std::max(right, rect.x + rect.width);
      bottom = std::max(bottom, rect.y + rect.height);
    }
  }
  result.x = static_cast<int>(left);
  result.y = static_cast<int>(top);
  result.width = static_cast<int>(right - left);
  result.height = static_cast<int>(bottom - top);
  return result;
}

void FindInPage::Stop(LocalFrame& frame, StopAction action) {
  Document* document = frame.GetDocument();
  if (document && action != StopAction::kClearSelection && active_ >= 0 &&
      active_ < static_cast<int>(matches_.size()) &&
      !matches_[active_].segments.empty()) {
    const Match& match = matches_[active_];
    const Segment& first = match.segments.front();
    const Segment& last = match.segments.back();
    // Segments keep their nodes alive even after removal from the document, so being connected is
    // checked separately before selecting.
    if (first.text->isConnected() && last.text->isConnected()) {
      ExceptionState exception_state;
      document->GetSelection()->setBaseAndExtent(first.text.get(), first.from,
                                                 last.text.get(), last.to,
                                                 exception_state);
      if (action == StopAction::kActivateSelection) {
        // The link or control the match is in gets the focus.
        for (Element* e = first.text->parentElement(); e; e = e->parentElement()) {
          if (e->IsFocusable()) {
            document->SetFocusedElement(e);
            break;
          }
        }
      }
    }
  } else if (document && action == StopAction::kClearSelection) {
    document->GetSelection()->removeAllRanges();
  }
  query_.clear();
  Clear();
  frame.PaintInvalidated();
}

void FindInPage::Paint(LocalFrameView& view, cairo_t* cr) {
  if (matches_.empty()) return;
  cairo_save(cr);
  // Multiplied over what is painted: the text stays legible, as under a
  // highlighter.
  cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
  // Each match is filled on its own because the active one has another colour. cairo_fill also
  // empties the path, so the next match starts afresh.
  for (size_t i = 0; i < matches_.size(); ++i) {
    const bool is_active = static_cast<int>(i) == active_;
    if (is_active)
      cairo_set_source_rgb(cr, 1.0, 0.59, 0.2);
    else
      cairo_set_source_rgb(cr, 1.0, 1.0, 0.0);
    for (const Segment& segment : matches_[i].segments) {
      if (!segment.text->isConnected()) continue;
      for (const LayoutRect& rect : view.TextRects(*segment.text, segment.from, segment.to)) {
        // Rectangles wholly above or below the viewport are left out of the path.
        if (rect.y + rect.height < 0 || rect.y > view.viewport_height()) continue;
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
      }
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace blink
