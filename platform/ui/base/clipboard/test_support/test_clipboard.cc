/*
 * Keeps clipboard contents in a map from buffer to an ordered list of format and bytes pairs.
 * Write and SetTypes replace a buffer's whole list, and the readers treat a buffer with no entry
 * as empty. Output arguments are cleared first, so nothing from an earlier call survives in them.
 */
#include "ui/base/clipboard/test_support/test_clipboard.h"

#include <memory>
#include <utility>

#include "base/strings/utf_string_conversions.h"

namespace ui {

// static
TestClipboard* TestClipboard::CreateForCurrentThread() {
  auto clipboard = std::make_unique<TestClipboard>();
  // Taken before ownership moves to the thread's clipboard; the caller must not delete it.
  TestClipboard* result = clipboard.get();
  Clipboard::SetClipboardForCurrentThread(std::move(clipboard));
  return result;
}

void TestClipboard::SetTypes(ClipboardBuffer buffer,
                             std::vector<std::u16string> types) {
  ClipboardContents contents;
  for (const std::u16string& type : types)
    contents.emplace_back(base::UTF16ToUTF8(type), std::string());
  buffers_[buffer] = std::move(contents);
}

bool TestClipboard::IsFormatAvailable(const std::string& format,
                                      ClipboardBuffer buffer) const {
  auto it = buffers_.find(buffer);
  if (it == buffers_.end())
    return false;
  for (const auto& item : it->second) {
    if (item.first == format)
      return true;
  }
  return false;
}

void TestClipboard::ReadAvailableTypes(
    ClipboardBuffer buffer,
    std::vector<std::u16string>* types) const {
  types->clear();
  auto it = buffers_.find(buffer);
  if (it == buffers_.end())
    return;
  for (const auto& item : it->second)
    types->push_back(base::UTF8ToUTF16(item.first));
}

void TestClipboard::ReadData(const std::string& format,
                             ClipboardBuffer buffer,
                             std::string* result) const {
  result->clear();
  auto it = buffers_.find(buffer);
  if (it == buffers_.end())
    return;
  // The scan does not stop at a match, so among duplicate formats the last one wins. An absent
  // format and one with no bytes both give an empty result; IsFormatAvailable tells them apart.
  for (const auto& item : it->second) {
    if (item.first == format)
      *result = item.second;
  }
}

void TestClipboard::Write(ClipboardBuffer buffer, ClipboardContents contents) {
  if (!contents.empty())
    buffers_[buffer] = std::move(contents);
}

void TestClipboard::Clear(ClipboardBuffer buffer) {
  buffers_.erase(buffer);
}

}  // namespace ui
