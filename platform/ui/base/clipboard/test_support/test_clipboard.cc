#include "ui/base/clipboard/test_support/test_clipboard.h"

#include <memory>
#include <utility>

namespace ui {

// static
TestClipboard* TestClipboard::CreateForCurrentThread() {
  auto clipboard = std::make_unique<TestClipboard>();
  TestClipboard* result = clipboard.get();
  Clipboard::SetClipboardForCurrentThread(std::move(clipboard));
  return result;
}

void TestClipboard::SetTypes(ClipboardBuffer buffer,
                             std::vector<std::u16string> types) {
  (buffer == ClipboardBuffer::kSelection ? selection_types_
                                         : copy_paste_types_) =
      std::move(types);
}

void TestClipboard::ReadAvailableTypes(
    ClipboardBuffer buffer,
    std::vector<std::u16string>* types) const {
  *types = buffer == ClipboardBuffer::kSelection ? selection_types_
                                                 : copy_paste_types_;
}

}  // namespace ui
