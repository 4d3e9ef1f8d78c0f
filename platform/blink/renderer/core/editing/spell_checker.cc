/*
 * Keeps spelling results for text controls and editable elements and answers painting and
 * selection queries from them. ElementEdited queues an element and posts one task; CheckPending
 * then sends each queued element's text to the client, along with a Completion that hands the
 * answer to Finished. Finished stores the results only if the text is still the one that was sent.
 * Results count in UTF-16 units while control values are UTF-8, so offsets are converted wherever
 * the two meet. Invalidating the weak pointers cuts off both the posted task and outstanding
 * answers.
 */
#include "blink/renderer/core/editing/spell_checker.h"

#include <algorithm>
#include <cmath>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// Longest text sent for one check (UTF-16 code units); the rest of a
// longer field stays unchecked.
constexpr size_t kMaxCheckedLength = 4u << 20;

// The attribute's presence is enough, even with an empty value; only the value "false" turns it
// off.
bool IsEditableHost(const Element& element) {
  const std::string* editable = element.FastGetAttribute("contenteditable");
  return editable && *editable != "false";
}

// The spellcheck attribute in force for `element` ("true"/"false" from
// the nearest element that has one); its own default otherwise.
bool SpellcheckAttribute(const Element& element, bool fallback) {
  // A value that is neither empty, "true" nor "false" decides nothing, and the walk goes on to the
  // parent.
  for (const Element* e = &element; e; e = e->parentElement()) {
    if (const std::string* value = e->FastGetAttribute("spellcheck")) {
      if (base::EqualsCaseInsensitiveASCII(*value, "false")) return false;
      if (value->empty() || base::EqualsCaseInsensitiveASCII(*value, "true"))
        return true;
    }
  }
  return fallback;
}

// UTF-8 byte offset of UTF-16 offset `offset16` in `utf8`.
size_t Utf8OffsetOf(const std::string& utf8, size_t offset16) {
  // The lead byte gives a character's length, and four-byte characters count as two units, a
  // surrogate pair. For "é" followed by an emoji, offset 3 passes 2 + 4 bytes and returns 6. An
  // offset inside the pair lands behind the whole character.
  size_t units = 0;
  size_t i = 0;
  while (i < utf8.size() && units < offset16) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  return std::min(i, utf8.size());
}

size_t Utf16OffsetOf(const std::string& utf8, size_t offset8) {
  // The reverse of Utf8OffsetOf: for the same "é" and emoji, byte offset 6 gives 1 + 2 = 3 units.
  // A byte offset inside a character counts that character in full.
  size_t units = 0;
  for (size_t i = 0; i < utf8.size() && i < offset8;) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;
    i += bytes;
  }
  return units;
}

}  // namespace

// One request's answer, for the checker while it exists.
class SpellChecker::Completion : public WebTextCheckingCompletion {
 public:
  // Holds the element by reference, so its address, the key into checked_, can't pass to another
  // element while the answer is outstanding. `text` is the text as sent, for Finished to compare.
  Completion(base::WeakPtr<SpellChecker> checker, scoped_refptr<Element> element,
             std::u16string text)
      : checker_(std::move(checker)),
        element_(std::move(element)),
        text_(std::move(text)) {}

  void DidFinishCheckingText(
      const std::vector<WebTextCheckingResult>& results) override {
    if (checker_) checker_->Finished(element_.get(), std::move(text_), results);
  }
  // Nothing is reported, so the element keeps the results it had.
  void DidCancelCheckingText() override {}

 private:
  base::WeakPtr<SpellChecker> checker_;
  scoped_refptr<Element> element_;
  std::u16string text_;
};

SpellChecker::~SpellChecker() = default;

void SpellChecker::Repaint() {
  frame_.PaintInvalidated();
}

void SpellChecker::SetClient(WebTextCheckClient* client) {
  if (client == client_) return;
  client_ = client;
  // Answers for the old client are dropped; what was shown is checked
  // again by the new one when next focused or edited.
  weak_factory_.InvalidateWeakPtrs();
  // The posted CheckPending was bound to a weak pointer that is now invalid and won't run. Were
  // the flag left set, ElementEdited would never post another task.
  check_posted_ = false;
  // The references are copied out because clearing checked_ releases its own, and the elements are
  // still needed below.
  std::vector<scoped_refptr<Element>> elements;
  for (auto& [element, checked] : checked_) elements.push_back(checked.element);
  checked_.clear();
  pending_.clear();
  Repaint();
  for (auto& element : elements) {
    if (client_ && element->IsFocused()) ElementEdited(*element);
  }
}

bool SpellChecker::IsCheckable(Element& element) {
  if (element.HasTagName("textarea")) {
    auto& control = static_cast<HTMLFormControlElement&>(element);
    return !control.IsDisabledFormControl() &&
           !element.FastHasAttribute("readonly") && SpellcheckAttribute(element, true);
  }
  if (element.HasTagName("input")) {
    auto& input = static_cast<HTMLInputElement&>(element);
    const std::string type = input.type();
    // Other input types, password among them, are not checkable, so ElementEdited doesn't queue
    // them.
    if (type != "text" && type != "search") return false;
    return !input.IsDisabledFormControl() && !element.FastHasAttribute("readonly") &&
           SpellcheckAttribute(element, true);
  }
  return IsEditableHost(element) && SpellcheckAttribute(element, true);
}

// The element whose text is checked as one: the control itself, or the
// outermost editable element around it.
Element* SpellChecker::CheckedElementOf(Element& element) const {
  if (element.HasTagName("input") || element.HasTagName("textarea"))
    return &element;
  // The walk goes on past the first editable ancestor, so that an edit in a nested editable
  // element is checked with the whole text of the outermost one. The result is null when nothing
  // around is editable.
  Element* host = nullptr;
  for (Element* e = &element; e; e = e->parentElement()) {
    if (IsEditableHost(*e)) host = e;
  }
  return host;
}

void SpellChecker::ElementEdited(Element& element) {
  if (!client_ || !client_->IsSpellCheckingEnabled()) return;
  Element* checked = CheckedElementOf(element);
  if (!checked || !IsCheckable(*checked)) return;
  // One entry per element is enough, since CheckPending reads the text only when it runs.
  for (const auto& pending : pending_) {
    if (pending.get() == checked) return;
  }
  pending_.push_back(checked);
  if (check_posted_) return;
  check_posted_ = true;
  // Edits within one task are checked once, after it.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&SpellChecker::CheckPending, weak_factory_.GetWeakPtr()));
}

void SpellChecker::Clear() {
  // This stops the posted task as well as answers still to come, which is why check_posted_ has to
  // be reset with it.
  weak_factory_.InvalidateWeakPtrs();
  check_posted_ = false;
  checked_.clear();
  pending_.clear();
}

std::u16string SpellChecker::TextOf(Element& element, std::vector<Run>* runs) const {
  // A control has its text in its value, not in text nodes, so `runs` is left untouched.
  if (element.HasTagName("input") || element.HasTagName("textarea")) {
    return base::UTF8ToUTF16(
        static_cast<HTMLFormControlElement&>(element).TextControlValue());
  }
  std::u16string text;
  for (Node* node = element.firstChild(); node; node = node->NextInPreOrder(&element)) {
    if (!node->IsTextNode()) continue;
    auto* text_node = static_cast<Text*>(node);
    if (text_node->data().empty()) continue;
    // The start is taken before the node's text is appended. Nodes "mis" and "take" give runs at 0
    // and 3 of "mistake", which lets a result spanning both be mapped back.
    runs->push_back({text_node, text.size()});
    text += base::UTF8ToUTF16(text_node->data());
    if (text.size() > kMaxCheckedLength) break;
  }
  return text;
}

void SpellChecker::CheckPending() {
  // The flag is reset and the queue moved out first, so an element edited while this runs is
  // queued anew and posts a further task.
  check_posted_ = false;
  std::vector<scoped_refptr<Element>> pending = std::move(pending_);
  pending_.clear();
  // Elements that left their document are forgotten.
  for (auto it = checked_.begin(); it != checked_.end();) {
    // The entry holds a reference, so without this a removed element would be kept alive by its
    // old results.
    if (!it->second.element->isConnected())
      it = checked_.erase(it);
    else
      ++it;
  }
  if (!client_) return;
  for (const auto& element : pending) {
    if (!element->isConnected()) continue;
    std::vector<Run> runs;
    std::u16string text = TextOf(*element, &runs);
    if (text.size() > kMaxCheckedLength) text.resize(kMaxCheckedLength);
    // The entry must exist before the request goes out, because Finished ignores elements it can't
    // find here. An entry from an earlier check keeps its text and results until Finished replaces
    // them.
    Checked& checked = checked_[element.get()];
    checked.element = element;
    checked.control = element->HasTagName("input") || element->HasTagName("textarea");
    checked.runs = std::move(runs);
    client_->RequestCheckingOfText(
        text, std::make_unique<Completion>(weak_factory_.GetWeakPtr(), element, text));
  }
}

void SpellChecker::Finished(Element* element, std::u16string text,
                            const std::vector<WebTextCheckingResult>& results) {
  auto it = checked_.find(element);
  // The element may have left the document and been forgotten since the request.
  if (it == checked_.end()) return;
  Checked& checked = it->second;
  // An answer for text that changed meanwhile is dropped: the newer
  // check's answer follows.
  std::vector<Run> runs;
  if (TextOf(*element, &runs) != text) return;
  checked.text = std::move(text);
  checked.results.clear();
  for (const WebTextCheckingResult& result : results) {
    // Later code takes substrings and converts offsets without checking them, so ranges outside
    // the text are dropped here. In a text of 10 units, location 8 with length 2 is kept and
    // length 3 is not. Adding as size_t avoids overflow in a narrower signed type.
    if (result.location < 0 || result.length <= 0 ||
        static_cast<size_t>(result.location) + static_cast<size_t>(result.length) >
            checked.text.size())
      continue;
    checked.results.push_back(result);
  }
  checked.control_markers.clear();
  if (checked.control) {
    const std::string value =
        static_cast<HTMLFormControlElement*>(element)->TextControlValue();
    // Control markers are byte ranges. In "é teh" the word at location 2 with length 3 becomes
    // bytes 3 to 6, as "é" takes two bytes.
    for (const WebTextCheckingResult& result : checked.results) {
      checked.control_markers.emplace_back(
          Utf8OffsetOf(value, result.location),
          Utf8OffsetOf(value, result.location + result.length));
    }
  }
  Repaint();
}

const SpellChecker::ControlMarkers* SpellChecker::MarkersOfControl(
    const Element& control) const {
  // The const_cast serves only to form the map key. The pointer returned leads into checked_ and
  // is good only until that entry is changed or erased.
  auto it = checked_.find(const_cast<Element*>(&control));
  if (it == checked_.end() || it->second.control_markers.empty()) return nullptr;
  // Markers of a value that changed since are not shown.
  const std::string value =
      static_cast<const HTMLFormControlElement&>(control).TextControlValue();
  if (base::UTF8ToUTF16(value) != it->second.text) return nullptr;
  return &it->second.control_markers;
}

// static
void SpellChecker::PaintSquiggle(cairo_t* cr, double x, double baseline,
                                 double width) {
  if (width <= 0) return;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.87, 0.1, 0.1);
  cairo_set_line_width(cr, 1.0);
  const double y = baseline + 2.5;
  // Starting at y, the line alternates between y + 1.5 and y, with a last step cut to the width: a
  // width of 5 gives points at 2, 4 and 5.
  cairo_move_to(cr, x, y);
  // Up and down every two pixels.
  for (double at = 0; at < width; at += 2) {
    const double next = std::min(width, at + 2);
    cairo_line_to(cr, x + next, y + ((static_cast<int>(at / 2) % 2) ? 0 : 1.5));
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void SpellChecker::PaintEditableMarkers(LocalFrameView& view, cairo_t* cr) {
  for (auto& [element, checked] : checked_) {
    // Controls are left out, as their markers are handed out by MarkersOfControl.
    if (checked.control || checked.results.empty() || checked.runs.empty()) continue;
    if (&element->GetDocument() != view.frame().GetDocument()) continue;
    for (const WebTextCheckingResult& result : checked.results) {
      const size_t from = result.location;
      const size_t to = from + result.length;
      // A word may span several text nodes, so each run draws its own part. With runs at 0 and 3,
      // a result from 1 to 5 is drawn as 1 to 3 of the first node and 0 to 2 of the second.
      for (size_t r = 0; r < checked.runs.size(); ++r) {
        const Run& run = checked.runs[r];
        const size_t run_end = r + 1 < checked.runs.size() ? checked.runs[r + 1].start
                                                            : checked.text.size();
        const size_t start = std::max(from, run.start);
        const size_t end = std::min(to, run_end);
        if (start >= end) continue;
        if (!run.text->isConnected()) continue;
        for (const LayoutRect& rect :
             view.TextRects(*run.text, static_cast<unsigned>(start - run.start),
                            static_cast<unsigned>(end - run.start))) {
          // The rectangle's bottom less 3 serves as the baseline. PaintSquiggle adds 2.5, so the
          // wave runs from 0.5 above the bottom to 1 below it.
          PaintSquiggle(cr, rect.x, rect.y + rect.height - 3, rect.width);
        }
      }
    }
  }
}

int SpellChecker::MarkerAtSelection(Element& element, const Checked& checked) const {
  size_t start = 0, end = 0;
  if (checked.control) {
    auto& control = static_cast<HTMLFormControlElement&>(element);
    const std::string value = control.TextControlValue();
    // The control gives its selection in bytes of its UTF-8 value, while the results count UTF-16
    // units.
    start = Utf16OffsetOf(value, control.SelectionStartOffset());
    end = Utf16OffsetOf(value, control.SelectionEndOffset());
  } else {
    Range* range = element.GetDocument().GetSelection()->range();
    if (!range) return -1;
    // Only positions in a recorded text node can be mapped. A selection end whose container is an
    // element gives no offset, and so no marker.
    auto offset_of = [&](Node* node, unsigned offset) -> std::optional<size_t> {
      for (const Run& run : checked.runs) {
        if (run.text.get() == node) return run.start + offset;
      }
      return std::nullopt;
    };
    auto s = offset_of(range->startContainer(), range->startOffset());
    auto e = offset_of(range->endContainer(), range->endOffset());
    if (!s || !e) return -1;
    start = *s;
    end = *e;
  }
  if (start > end) std::swap(start, end);
  for (size_t i = 0; i < checked.results.size(); ++i) {
    const size_t from = checked.results[i].location;
    const size_t to = from + checked.results[i].length;
    // Both ends are inclusive, so a caret directly before or after the word counts as in it. For a
    // word from 2 to 5, a caret at 5 matches, but a selection from 2 to 6 does not.
    if (start >= from && end <= to) return static_cast<int>(i);
  }
  return -1;
}

std::u16string SpellChecker::MisspelledWordAtSelection(Element& target) {
  Element* element = CheckedElementOf(target);
  if (!element) return std::u16string();
  auto it = checked_.find(element);
  if (it == checked_.end()) return std::u16string();
  std::vector<Run> runs;
  // Stored offsets apply only to the text they were computed for, so after an edit there is no
  // word until a new answer arrives.
  if (TextOf(*element, &runs) != it->second.text) return std::u16string();
  const int marker = MarkerAtSelection(*element, it->second);
  if (marker < 0) return std::u16string();
  const WebTextCheckingResult& result = it->second.results[marker];
  return it->second.text.substr(result.location, result.length);
}

bool SpellChecker::SelectMisspelledWordAtSelection(Element& target) {
  Element* element = CheckedElementOf(target);
  // A non-empty word proves that the entry exists and that a marker holds the selection, so the
  // lookups below neither insert an entry nor index with -1.
  if (!element || MisspelledWordAtSelection(target).empty()) return false;
  const Checked& checked = checked_[element];
  const WebTextCheckingResult& result =
      checked.results[MarkerAtSelection(*element, checked)];
  const size_t from = result.location;
  const size_t to = from + result.length;
  if (checked.control) {
    auto& control = static_cast<HTMLFormControlElement&>(*element);
    const std::string value = control.TextControlValue();
    control.SetSelectionOffsets(Utf8OffsetOf(value, from), Utf8OffsetOf(value, to));
    return true;
  }
  Node* start_node = nullptr;
  Node* end_node = nullptr;
  unsigned start_offset = 0, end_offset = 0;
  for (size_t r = 0; r < checked.runs.size(); ++r) {
    const size_t run_end = r + 1 < checked.runs.size() ? checked.runs[r + 1].start
                                                        : checked.text.size();
    // The start test is strict and the end test is not, so a word touching a node boundary stays
    // within its own node. With runs at 0 and 3 in 7 units, a word from 3 to 7 starts at 0 in the
    // second node, while one from 0 to 3 ends at 3 in the first.
    if (!start_node && from < run_end) {
      start_node = checked.runs[r].text.get();
      start_offset = static_cast<unsigned>(from - checked.runs[r].start);
    }
    if (to <= run_end) {
      end_node = checked.runs[r].text.get();
      end_offset = static_cast<unsigned>(to - checked.runs[r].start);
      break;
    }
  }
  if (!start_node || !end_node) return false;
  ExceptionState es;
  element->GetDocument().GetSelection()->setBaseAndExtent(start_node, start_offset,
                                                         end_node, end_offset, es);
  return !es.HadException();
}

}  // namespace blink
