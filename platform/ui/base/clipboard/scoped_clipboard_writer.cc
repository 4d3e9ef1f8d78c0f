/*
 * Turns what is written into bytes under a format name and passes it through Add, so contents_
 * holds one entry per format. UTF-16 text and markup become UTF-8, while a bookmark becomes UTF-16
 * bytes. The destructor hands the list to the clipboard of the thread it runs on, so the writer
 * has to be destroyed on the thread whose clipboard is meant.
 */
#include "ui/base/clipboard/scoped_clipboard_writer.h"

#include <utility>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace ui {

ScopedClipboardWriter::ScopedClipboardWriter(ClipboardBuffer buffer)
    : buffer_(buffer) {}

ScopedClipboardWriter::~ScopedClipboardWriter() {
  if (!contents_.empty())
    Clipboard::GetForCurrentThread()->Write(buffer_, std::move(contents_));
}

void ScopedClipboardWriter::Add(std::string format, std::string data) {
  // A later write of the same format replaces the earlier one.
  for (auto& [existing, bytes] : contents_) {
    if (existing == format) {
      // Replacing in place keeps the format's first position: text, HTML, then text again leaves
      // text in front, with the newer bytes.
      bytes = std::move(data);
      return;
    }
  }
  contents_.emplace_back(std::move(format), std::move(data));
}

void ScopedClipboardWriter::WriteText(const std::u16string& text) {
  Add(kMimeTypeText, base::UTF16ToUTF8(text));
}

void ScopedClipboardWriter::WriteHTML(const std::u16string& markup,
                                      const std::string& source_url) {
  Add(kMimeTypeHTML, kHTMLCharsetPrefix + base::UTF16ToUTF8(markup));
}

void ScopedClipboardWriter::WriteRTF(const std::string& rtf) {
  Add(kMimeTypeRTF, rtf);
}

void ScopedClipboardWriter::WriteBookmark(const std::u16string& title,
                                          const std::string& url) {
  const std::u16string text = base::UTF8ToUTF16(url) + u"\n" + title;
  std::string bytes;
  bytes.reserve(text.size() * 2);
  // Low byte first, whatever the host's byte order: 0x20AC becomes AC 20. A surrogate pair is two
  // units and so takes four bytes.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  Add(kMimeTypeMozillaURL, std::move(bytes));
}

void ScopedClipboardWriter::WriteImage(const gfx::ImageSkiaRep& bitmap) {
  std::vector<uint8_t> png;
  if (!gfx::PNGCodec::Encode(bitmap, &png))
    return;
  Add(kMimeTypePNG, std::string(png.begin(), png.end()));
}

void ScopedClipboardWriter::WriteUnsanitizedData(const std::u16string& format,
                                                 std::string data) {
  Add(base::UTF16ToUTF8(format), std::move(data));
}

}  // namespace ui
