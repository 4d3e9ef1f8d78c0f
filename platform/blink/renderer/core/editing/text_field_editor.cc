/*
 * Holds the text, caret and selection of a text field and turns keys and inserted text into
 * planned edits. Caret keys change anchor_ and focus_ at once, while deletions and insertions go
 * through Replace, which builds the complete new value without touching the editor. The value
 * changes only in SetValue and Apply, so an edit that is planned and dropped leaves no trace.
 * Offsets are bytes, and the movement helpers step by whole UTF-8 characters, which relies on
 * Sanitize having made the stored text valid.
 */
#include "blink/renderer/core/editing/text_field_editor.h"

#include <glib.h>

#include <algorithm>

namespace blink {

namespace {

// Only valid UTF-8 goes into a value; a line of an input has no breaks.
std::string Sanitize(const std::string& text, bool multi_line) {
  // Invalid bytes become U+FFFD, so the text can grow: a lone 0xff turns into three bytes. The
  // returned buffer belongs to us and is copied before it is freed.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  std::string result;
  result.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    // CRLF and a lone CR both end up as one LF: "a\r\nb\rc" gives "a\nb\nc" in a textarea and
    // "abc" in a single-line field.
    if (c == '\r') {
      if (i + 1 < out.size() && out[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n' && !multi_line) continue;
    result += c;
  }
  return result;
}

// The offset must be the start of a character. At the end of the string this reads the terminating
// NUL, which is not a word character.
bool IsWordChar(const std::string& s, size_t offset) {
  gunichar c = g_utf8_get_char(s.c_str() + offset);
  return g_unichar_isalnum(c) || c == '_';
}

}  // namespace

// The maximum length is not applied here; only PlanInsert enforces it.
void TextFieldEditor::SetValue(std::string value) {
  value_ = Sanitize(value, multi_line_);
  anchor_ = focus_ = value_.size();
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the loop backs up until it leaves them. In
// "a\xc3\xa9" offset 2 becomes 1, while 3, the end, stays.
size_t TextFieldEditor::Clamp(size_t offset) const {
  offset = std::min(offset, value_.size());
  // Back onto the start of a character.
  while (offset > 0 && offset < value_.size() &&
         (static_cast<unsigned char>(value_[offset]) & 0xc0) == 0x80) {
    --offset;
  }
  return offset;
}

size_t TextFieldEditor::PreviousChar(size_t offset) const {
  if (offset == 0) return 0;
  const char* p = g_utf8_find_prev_char(value_.c_str(), value_.c_str() + offset);
  return p ? static_cast<size_t>(p - value_.c_str()) : 0;
}

// The step is read from the character's lead byte, so the offset must be on a boundary. The check
// at the end keeps it from stepping over the terminator.
size_t TextFieldEditor::NextChar(size_t offset) const {
  if (offset >= value_.size()) return value_.size();
  return static_cast<size_t>(g_utf8_next_char(value_.c_str() + offset) -
                             value_.c_str());
}

// In "one two three" the end, 13, goes to 8, and 8 goes to 4: the space before the caret is
// skipped first.
size_t TextFieldEditor::PreviousWord(size_t offset) const {
  // Skip what is not a word, then the word.
  while (offset > 0 && !IsWordChar(value_, PreviousChar(offset)))
    offset = PreviousChar(offset);
  while (offset > 0 && IsWordChar(value_, PreviousChar(offset)))
    offset = PreviousChar(offset);
  return offset;
}

// Mirror of PreviousWord: it stops at the end of a word, not at the start of the next. In "one
// two" 0 goes to 3, and 3 goes to 7.
size_t TextFieldEditor::NextWord(size_t offset) const {
  while (offset < value_.size() && !IsWordChar(value_, offset))
    offset = NextChar(offset);
  while (offset < value_.size() && IsWordChar(value_, offset))
    offset = NextChar(offset);
  return offset;
}

size_t TextFieldEditor::LineStart(size_t offset) const {
  if (!multi_line_ || offset == 0) return 0;
  // The search starts one byte before the offset, so a caret standing just before a line break
  // stays on the line which that break ends. In "ab cd\nx" 5 gives 0 and 6 gives 6.
  size_t nl = value_.rfind('\n', offset - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

size_t TextFieldEditor::LineEnd(size_t offset) const {
  if (!multi_line_) return value_.size();
  size_t nl = value_.find('\n', offset);
  return nl == std::string::npos ? value_.size() : nl;
}

std::string TextFieldEditor::SelectedText() const {
  return value_.substr(selection_start(), selection_end() - selection_start());
}

void TextFieldEditor::SetSelection(size_t start, size_t end) {
  anchor_ = Clamp(start);
  focus_ = Clamp(end);
}

void TextFieldEditor::MoveCaretTo(size_t offset, bool extend) {
  focus_ = Clamp(offset);
  if (!extend) anchor_ = focus_;
}

void TextFieldEditor::SelectWordAt(size_t offset) {
  offset = Clamp(offset);
  // The character under the point: the one after it, or before at the end.
  size_t probe = offset < value_.size() ? offset : PreviousChar(offset);
  // Only an empty value gets here, as there is no character to probe.
  if (probe >= value_.size()) {
    SetSelection(offset, offset);
    return;
  }
  // The run grows both ways while characters are of the same kind as the probed one, and stops at
  // a line break. In "one two" offset 5 selects [4, 7) and offset 3 just the space.
  const bool word = IsWordChar(value_, probe);
  size_t start = probe, end = NextChar(probe);
  while (start > 0 && IsWordChar(value_, PreviousChar(start)) == word &&
         value_[PreviousChar(start)] != '\n')
    start = PreviousChar(start);
  while (end < value_.size() && IsWordChar(value_, end) == word &&
         value_[end] != '\n')
    end = NextChar(end);
  SetSelection(start, end);
}

// Expects start <= end <= value size, both on character boundaries; nothing is clamped here.
// Inserting "l" at 3 in "helo" gives "hello" with the caret at 4.
TextFieldEditor::Edit TextFieldEditor::Replace(
    size_t start, size_t end, const std::string& text,
    const std::string& input_type) const {
  Edit edit;
  edit.input_type = input_type;
  edit.data = text;
  edit.value = value_.substr(0, start) + text + value_.substr(end);
  edit.caret = start + text.size();
  return edit;
}

std::optional<TextFieldEditor::Edit> TextFieldEditor::PlanKey(Key key,
                                                              bool shift,
                                                              bool ctrl) {
  // Without a selection both equal the caret, which is why the delete cases below can work from
  // start.
  const size_t start = selection_start(), end = selection_end();
  switch (key) {
    case Key::kLeft:
      // A plain arrow collapses the selection to its edge on that side instead of moving a
      // character, with or without ctrl.
      if (has_selection() && !shift) {
        MoveCaretTo(start, false);
      } else {
        MoveCaretTo(ctrl ? PreviousWord(focus_) : PreviousChar(focus_), shift);
      }
      return std::nullopt;
    case Key::kRight:
      if (has_selection() && !shift) {
        MoveCaretTo(end, false);
      } else {
        MoveCaretTo(ctrl ? NextWord(focus_) : NextChar(focus_), shift);
      }
      return std::nullopt;
    case Key::kHome:
      MoveCaretTo(ctrl ? 0 : LineStart(focus_), shift);
      return std::nullopt;
    case Key::kEnd:
      MoveCaretTo(ctrl ? value_.size() : LineEnd(focus_), shift);
      return std::nullopt;
    case Key::kBackspace:
      // A selection is deleted as it is; ctrl matters only for a bare caret.
      if (has_selection()) return Replace(start, end, "", "deleteContentBackward");
      if (start == 0) return std::nullopt;
      if (ctrl) return Replace(PreviousWord(start), start, "", "deleteWordBackward");
      return Replace(PreviousChar(start), start, "", "deleteContentBackward");
    case Key::kDelete:
      if (has_selection()) return Replace(start, end, "", "deleteContentForward");
      if (start >= value_.size()) return std::nullopt;
      if (ctrl) return Replace(start, NextWord(start), "", "deleteWordForward");
      return Replace(start, NextChar(start), "", "deleteContentForward");
    case Key::kEnter:
      if (!multi_line_) return std::nullopt;
      return PlanInsert("\n", "insertLineBreak");
  }
  return std::nullopt;
}

std::optional<TextFieldEditor::Edit> TextFieldEditor::PlanInsert(
    const std::string& text, const std::string& input_type) {
  std::string clean = Sanitize(text, multi_line_);
  const size_t start = selection_start(), end = selection_end();
  if (max_length_ >= 0) {
    // The selected text is about to go, so only what lies around it counts. With a limit of 5 and
    // "abc" kept, there is room for 2 more characters, whatever their size in bytes.
    long kept = g_utf8_strlen(value_.data(), static_cast<gssize>(start)) +
                g_utf8_strlen(value_.data() + end,
                              static_cast<gssize>(value_.size() - end));
    // A value set by SetValue may already exceed the limit; the room is then zero, not negative.
    long room = std::max(0L, max_length_ - kept);
    if (g_utf8_strlen(clean.data(), static_cast<gssize>(clean.size())) > room) {
      const char* cut = g_utf8_offset_to_pointer(clean.c_str(), room);
      clean.resize(static_cast<size_t>(cut - clean.c_str()));
    }
  }
  // Empty text over a selection is still an edit: it removes the selection.
  if (clean.empty() && start == end) return std::nullopt;
  return Replace(start, end, clean, input_type);
}

std::optional<TextFieldEditor::Edit> TextFieldEditor::PlanDeleteSelection(
    const std::string& input_type) {
  if (!has_selection()) return std::nullopt;
  return Replace(selection_start(), selection_end(), "", input_type);
}

// The edit carries the whole value, so applying it overwrites whatever changed since it was
// planned. The value is set first because Clamp measures against it.
void TextFieldEditor::Apply(const Edit& edit) {
  value_ = edit.value;
  anchor_ = focus_ = Clamp(edit.caret);
}

}  // namespace blink
