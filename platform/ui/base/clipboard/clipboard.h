#ifndef UI_BASE_CLIPBOARD_CLIPBOARD_H_
#define UI_BASE_CLIPBOARD_CLIPBOARD_H_

#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class ClipboardBuffer {
  // The standard copy-and-paste buffer.
  kCopyPaste,
  // The X11 primary selection.
  kSelection,
};

// The system clipboard as one thread sees it. The platform's clipboard is
// made on a thread's first GetForCurrentThread; tests put their own in
// place beforehand.
class Clipboard {
 public:
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  virtual ~Clipboard();

  static Clipboard* GetForCurrentThread();
  // Replaces (or with null removes) this thread's clipboard.
  static void SetClipboardForCurrentThread(
      std::unique_ptr<Clipboard> clipboard);

  // The formats (MIME types) that `buffer` holds now; none when the buffer
  // is empty or there is no display.
  virtual void ReadAvailableTypes(ClipboardBuffer buffer,
                                  std::vector<std::u16string>* types) const = 0;

 protected:
  Clipboard();
};

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_CLIPBOARD_H_
