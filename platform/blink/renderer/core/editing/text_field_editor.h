#ifndef BLINK_RENDERER_CORE_EDITING_TEXT_FIELD_EDITOR_H_
#define BLINK_RENDERER_CORE_EDITING_TEXT_FIELD_EDITOR_H_

#include <cstddef>
#include <optional>
#include <string>

namespace blink {

// The value of an input or textarea being edited, with its caret and
// selection (byte offsets into the UTF-8 value, always on character
// boundaries). Keys and text are first planned as an edit, which the
// caller offers to the page (beforeinput) and applies unless refused.
class TextFieldEditor {
 public:
  enum class Key {
    kLeft,
    kRight,
    kHome,
    kEnd,
    kBackspace,
    kDelete,
    kEnter,
  };

  // A change of the value, as the page is told of it.
  struct Edit {
    std::string input_type;  // "insertText", "deleteContentBackward"...
    std::string data;        // the inserted text, if any
    std::string value;       // the value after the edit
    size_t caret = 0;        // where the caret goes
  };

  explicit TextFieldEditor(bool multi_line) : multi_line_(multi_line) {}

  const std::string& value() const { return value_; }
  // Replaces the value (a script, a reset); the caret goes to its end.
  void SetValue(std::string value);
  // Longest value in characters; -1 for none.
  void set_max_length(int max_length) { max_length_ = max_length; }

  size_t selection_start() const { return std::min(anchor_, focus_); }
  size_t selection_end() const { return std::max(anchor_, focus_); }
  bool has_selection() const { return anchor_ != focus_; }
  std::string SelectedText() const;
  // Selects [start, end) (clamped, moved back onto character boundaries);
  // the focus is at `end`.
  void SetSelection(size_t start, size_t end);
  void SelectAll() { SetSelection(0, value_.size()); }
  // The caret to `offset`, extending the selection when `extend`.
  void MoveCaretTo(size_t offset, bool extend);
  // Selects the word at `offset` (a double click), or the run of spaces
  // and punctuation there.
  void SelectWordAt(size_t offset);
  // The anchor (where a selection started) and the focus (where it ends,
  // the caret).
  size_t anchor() const { return anchor_; }
  size_t focus() const { return focus_; }

  // What a key does: an edit to offer, or nothing when it only moves the
  // caret (already done) or does nothing at all.
  std::optional<Edit> PlanKey(Key key, bool shift, bool ctrl);
  // Typing, pasting: replaces the selection by `text`.
  std::optional<Edit> PlanInsert(const std::string& text,
                                 const std::string& input_type = "insertText");
  // Cutting: removes the selection.
  std::optional<Edit> PlanDeleteSelection(const std::string& input_type);
  void Apply(const Edit& edit);

 private:
  size_t Clamp(size_t offset) const;
  size_t PreviousChar(size_t offset) const;
  size_t NextChar(size_t offset) const;
  size_t PreviousWord(size_t offset) const;
  size_t NextWord(size_t offset) const;
  size_t LineStart(size_t offset) const;
  size_t LineEnd(size_t offset) const;
  Edit Replace(size_t start, size_t end, const std::string& text,
               const std::string& input_type) const;

  bool multi_line_;
  int max_length_ = -1;
  std::string value_;
  size_t anchor_ = 0;
  size_t focus_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EDITING_TEXT_FIELD_EDITOR_H_
