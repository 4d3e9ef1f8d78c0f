#ifndef UI_BASE_CLIPBOARD_SCOPED_CLIPBOARD_WRITER_H_
#define UI_BASE_CLIPBOARD_SCOPED_CLIPBOARD_WRITER_H_

#include <string>

#include "ui/base/clipboard/clipboard.h"

namespace gfx {
class ImageSkiaRep;
}

namespace ui {

// One write transaction: what is written is collected and, when the
// writer goes, replaces the buffer's contents in one go. A writer that
// wrote nothing leaves the buffer as it was.
class ScopedClipboardWriter {
 public:
  explicit ScopedClipboardWriter(ClipboardBuffer buffer);
  ScopedClipboardWriter(const ScopedClipboardWriter&) = delete;
  ScopedClipboardWriter& operator=(const ScopedClipboardWriter&) = delete;
  ~ScopedClipboardWriter();

  void WriteText(const std::u16string& text);
  // The source URL is not kept on this platform.
  void WriteHTML(const std::u16string& markup, const std::string& source_url);
  void WriteRTF(const std::string& rtf);
  void WriteBookmark(const std::u16string& title, const std::string& url);
  // As PNG; a bitmap that does not encode writes nothing.
  void WriteImage(const gfx::ImageSkiaRep& bitmap);
  // Bytes under exactly the format name `format`.
  void WriteUnsanitizedData(const std::u16string& format, std::string data);

 private:
  void Add(std::string format, std::string data);

  const ClipboardBuffer buffer_;
  ClipboardContents contents_;
};

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_SCOPED_CLIPBOARD_WRITER_H_
