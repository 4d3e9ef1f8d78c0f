#ifndef UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_
#define UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_

#include <string>
#include <vector>

#include "ui/base/clipboard/clipboard.h"

namespace ui {

// An in-memory clipboard holding the formats a test gives it.
class TestClipboard : public Clipboard {
 public:
  // Installs a new, empty one as this thread's clipboard.
  static TestClipboard* CreateForCurrentThread();

  void SetTypes(ClipboardBuffer buffer, std::vector<std::u16string> types);

  void ReadAvailableTypes(ClipboardBuffer buffer,
                          std::vector<std::u16string>* types) const override;

 private:
  std::vector<std::u16string> copy_paste_types_;
  std::vector<std::u16string> selection_types_;
};

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_
