#ifndef UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_
#define UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_

#include <map>
#include <string>
#include <vector>

#include "ui/base/clipboard/clipboard.h"

namespace ui {

// An in-memory clipboard: each buffer holds what was last written to it.
class TestClipboard : public Clipboard {
 public:
  // Installs a new, empty one as this thread's clipboard.
  static TestClipboard* CreateForCurrentThread();

  // Puts these formats, each with no bytes, into the buffer.
  void SetTypes(ClipboardBuffer buffer, std::vector<std::u16string> types);

  bool IsFormatAvailable(const std::string& format,
                         ClipboardBuffer buffer) const override;
  void ReadAvailableTypes(ClipboardBuffer buffer,
                          std::vector<std::u16string>* types) const override;
  void ReadData(const std::string& format,
                ClipboardBuffer buffer,
                std::string* result) const override;
  void Write(ClipboardBuffer buffer, ClipboardContents contents) override;
  void Clear(ClipboardBuffer buffer) override;

 private:
  std::map<ClipboardBuffer, ClipboardContents> buffers_;
};

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_TEST_SUPPORT_TEST_CLIPBOARD_H_
