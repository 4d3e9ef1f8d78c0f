#ifndef UI_BASE_CLIPBOARD_CLIPBOARD_H_
#define UI_BASE_CLIPBOARD_CLIPBOARD_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

enum class ClipboardBuffer {
  // The standard copy-and-paste buffer.
  kCopyPaste,
  // The X11 primary selection.
  kSelection,
};

// Format names (MIME types) with a meaning of their own here; any other
// name is a format of exactly that name, holding raw bytes.
inline constexpr char kMimeTypeText[] = "text/plain";
inline constexpr char kMimeTypeHTML[] = "text/html";
inline constexpr char kMimeTypeRTF[] = "text/rtf";
inline constexpr char kMimeTypePNG[] = "image/png";
// A bookmark: the URL, a newline and the title, in UTF-16.
inline constexpr char kMimeTypeMozillaURL[] = "text/x-moz-url";

// What one write puts into a buffer: bytes per format, in the order given.
// Text is UTF-8; the platform offers it under every text format it knows.
using ClipboardContents = std::vector<std::pair<std::string, std::string>>;

// The system clipboard as one thread sees it. The platform's clipboard is
// made on a thread's first GetForCurrentThread; tests put their own in
// place beforehand. Reads never run the thread's tasks while they wait.
class Clipboard {
 public:
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;
  virtual ~Clipboard();

  static Clipboard* GetForCurrentThread();
  // Replaces (or with null removes) this thread's clipboard.
  static void SetClipboardForCurrentThread(
      std::unique_ptr<Clipboard> clipboard);

  // Whether `buffer` holds `format`; kMimeTypeText stands for text in any
  // of the platform's text formats.
  virtual bool IsFormatAvailable(const std::string& format,
                                 ClipboardBuffer buffer) const = 0;
  // The formats (MIME types) that `buffer` holds now, text once as
  // kMimeTypeText; none when the buffer is empty or there is no display.
  virtual void ReadAvailableTypes(ClipboardBuffer buffer,
                                  std::vector<std::u16string>* types) const = 0;
  // The bytes of `format` (for kMimeTypeText, the text in UTF-8); empty
  // when the buffer does not hold it.
  virtual void ReadData(const std::string& format,
                        ClipboardBuffer buffer,
                        std::string* result) const = 0;
  // Replaces the buffer's contents. Empty contents leave the buffer as it
  // is: clearing is Clear().
  virtual void Write(ClipboardBuffer buffer, ClipboardContents contents) = 0;
  virtual void Clear(ClipboardBuffer buffer) = 0;

  // Typed reads over ReadData().
  void ReadText(ClipboardBuffer buffer, std::u16string* result) const;
  // The markup and the fragment in it, as UTF-16 offsets: what lies between
  // the fragment markers when there are any, else all but the charset
  // declaration this clipboard puts in front of what it writes.
  void ReadHTML(ClipboardBuffer buffer,
                std::u16string* markup,
                std::string* src_url,
                uint32_t* fragment_start,
                uint32_t* fragment_end) const;
  void ReadRTF(ClipboardBuffer buffer, std::string* result) const;
  void ReadPng(ClipboardBuffer buffer, std::vector<uint8_t>* png) const;
  void ReadBookmark(ClipboardBuffer buffer,
                    std::u16string* title,
                    std::string* url) const;

 protected:
  Clipboard();
};

// The charset declaration written in front of HTML, so that readers that
// do not assume UTF-8 read it right.
inline constexpr char kHTMLCharsetPrefix[] =
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_CLIPBOARD_H_
