#include "blink/renderer/core/editing/text_field_editor.h"

#include <glib.h>

#include "gtest/gtest.h"

namespace blink {
namespace {

using Key = TextFieldEditor::Key;

void Type(TextFieldEditor& editor, const std::string& text) {
  auto edit = editor.PlanInsert(text);
  ASSERT_TRUE(edit);
  editor.Apply(*edit);
}

void Press(TextFieldEditor& editor, Key key, bool shift = false,
           bool ctrl = false) {
  if (auto edit = editor.PlanKey(key, shift, ctrl)) editor.Apply(*edit);
}

TEST(TextFieldEditorTest, TypingMovingAndDeleting) {
  TextFieldEditor editor(false);
  Type(editor, "helo");
  Press(editor, Key::kLeft);
  Type(editor, "l");
  EXPECT_EQ(editor.value(), "hello");
  EXPECT_EQ(editor.selection_start(), 4u);
  Press(editor, Key::kEnd);
  Press(editor, Key::kBackspace);
  EXPECT_EQ(editor.value(), "hell");
  Press(editor, Key::kHome);
  Press(editor, Key::kDelete);
  EXPECT_EQ(editor.value(), "ell");
  // Nothing before the start, nothing after the end: no edit at all.
  EXPECT_FALSE(editor.PlanKey(Key::kBackspace, false, false));
  Press(editor, Key::kEnd);
  EXPECT_FALSE(editor.PlanKey(Key::kDelete, false, false));
  // A single-line field drops line breaks; Enter is not an edit there.
  EXPECT_FALSE(editor.PlanKey(Key::kEnter, false, false));
  Type(editor, "a\nb\r\nc");
  EXPECT_EQ(editor.value(), "ellabc");
}

TEST(TextFieldEditorTest, SelectionWithShiftReplacesAndDeletes) {
  TextFieldEditor editor(false);
  Type(editor, "one two three");
  Press(editor, Key::kLeft, true);
  Press(editor, Key::kLeft, true);
  EXPECT_EQ(editor.SelectedText(), "ee");
  Type(editor, "EE");
  EXPECT_EQ(editor.value(), "one two thrEE");
  // Word moves with ctrl, selection extended to the line's start.
  Press(editor, Key::kLeft, false, true);
  EXPECT_EQ(editor.selection_start(), 8u);
  Press(editor, Key::kHome, true);
  EXPECT_EQ(editor.SelectedText(), "one two ");
  // A collapsed move leaves the selection at its edge.
  Press(editor, Key::kRight);
  EXPECT_FALSE(editor.has_selection());
  EXPECT_EQ(editor.selection_start(), 8u);
  editor.SelectAll();
  auto edit = editor.PlanKey(Key::kBackspace, false, false);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->input_type, "deleteContentBackward");
  EXPECT_EQ(edit->value, "");
  // Planned, not applied: the page may refuse it.
  EXPECT_EQ(editor.value(), "one two thrEE");
  editor.Apply(*edit);
  EXPECT_EQ(editor.value(), "");
}

TEST(TextFieldEditorTest, EditsNameTheirInputType) {
  TextFieldEditor editor(true);
  Type(editor, "ab cd");
  auto word = editor.PlanKey(Key::kBackspace, false, true);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->input_type, "deleteWordBackward");
  EXPECT_EQ(word->value, "ab ");
  auto line = editor.PlanKey(Key::kEnter, false, false);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->input_type, "insertLineBreak");
  editor.Apply(*line);
  Type(editor, "x");
  EXPECT_EQ(editor.value(), "ab cd\nx");
  // Home and End keep to the line in a textarea.
  Press(editor, Key::kHome);
  EXPECT_EQ(editor.selection_start(), 6u);
  Press(editor, Key::kLeft);
  Press(editor, Key::kHome, true);
  EXPECT_EQ(editor.SelectedText(), "ab cd");
  auto paste = editor.PlanInsert("pasted", "insertFromPaste");
  ASSERT_TRUE(paste);
  EXPECT_EQ(paste->input_type, "insertFromPaste");
  EXPECT_EQ(paste->data, "pasted");
  auto cut = editor.PlanDeleteSelection("deleteByCut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->value, "\nx");
}

TEST(TextFieldEditorTest, CharactersStayWhole) {
  TextFieldEditor editor(false);
  Type(editor, "a\xc3\xa9\xe2\x82\xac");  // a, e-acute, euro sign
  Press(editor, Key::kBackspace);
  EXPECT_EQ(editor.value(), "a\xc3\xa9");
  Press(editor, Key::kLeft);
  EXPECT_EQ(editor.selection_start(), 1u);
  // Offsets inside a character move back to its start.
  editor.SetSelection(2, 2);
  EXPECT_EQ(editor.selection_start(), 1u);
  // Invalid bytes never enter the value.
  Type(editor, "\xff");
  EXPECT_TRUE(g_utf8_validate(editor.value().data(), -1, nullptr));
}

TEST(TextFieldEditorTest, MaxLengthCutsInsertedText) {
  TextFieldEditor editor(false);
  editor.set_max_length(5);
  Type(editor, "abc");
  Type(editor, "\xc3\xa9\xc3\xa9\xc3\xa9");
  EXPECT_EQ(editor.value(), "abc\xc3\xa9\xc3\xa9");
  EXPECT_FALSE(editor.PlanInsert("z"));
  // Replacing a selection frees its room.
  editor.SetSelection(0, 1);
  Type(editor, "xyz");
  EXPECT_EQ(editor.value(), "xbc\xc3\xa9\xc3\xa9");
  // A value set by a script is kept whole; the caret goes to its end.
  editor.SetValue("longer than five");
  EXPECT_EQ(editor.value(), "longer than five");
  EXPECT_EQ(editor.selection_start(), editor.value().size());
}

}  // namespace
}  // namespace blink
