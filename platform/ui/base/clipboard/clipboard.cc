/*
 * Keeps one clipboard per thread and turns the raw bytes of ReadData into typed values. Each typed
 * read names a format, has the thread's clipboard implementation fetch the bytes and decodes them
 * as UTF-8, UTF-16 or plain bytes. A format the buffer does not hold comes back as empty bytes, so
 * callers see empty results and no error.
 */
#include "ui/base/clipboard/clipboard.h"

#include <string.h>

#include <string_view>
#include <utility>

#include "base/strings/utf_string_conversions.h"

namespace ui {

// The platform's clipboard (clipboard_gtk.cc).
std::unique_ptr<Clipboard> CreatePlatformClipboard();

namespace {

thread_local std::unique_ptr<Clipboard> g_clipboard;

// Little-endian UTF-16 bytes (a byte-order mark already removed).
std::u16string FromUTF16Bytes(std::string_view bytes) {
  // Two bytes make one unit and an odd last byte is dropped: 5 bytes give 2 units.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // The bytes 0x3D 0x26 give 0x263D. Without the casts to uint8_t a signed char would be
    // sign-extended, and 0xE9 0x00 would become 0xFFE9.
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    static_cast<uint8_t>(bytes[2 * i + 1])
                                        << 8);
  }
  return text;
}

}  // namespace

Clipboard::Clipboard() = default;
Clipboard::~Clipboard() = default;

// static
Clipboard* Clipboard::GetForCurrentThread() {
  // Also makes a new platform clipboard after SetClipboardForCurrentThread was given null.
  if (!g_clipboard)
    g_clipboard = CreatePlatformClipboard();
  return g_clipboard.get();
}

// static
void Clipboard::SetClipboardForCurrentThread(
    std::unique_ptr<Clipboard> clipboard) {
  // Destroys the previous clipboard, so pointers obtained from GetForCurrentThread before this are
  // no longer valid.
  g_clipboard = std::move(clipboard);
}

void Clipboard::ReadText(ClipboardBuffer buffer, std::u16string* result) const {
  std::string utf8;
  ReadData(kMimeTypeText, buffer, &utf8);
  *result = base::UTF8ToUTF16(utf8);
}

void Clipboard::ReadHTML(ClipboardBuffer buffer,
                         std::u16string* markup,
                         std::string* src_url,
                         uint32_t* fragment_start,
                         uint32_t* fragment_end) const {
  std::string data;
  ReadData(kMimeTypeHTML, buffer, &data);
  // Some browsers write HTML as UTF-16 with a byte-order mark.
  if (data.size() >= 2 && static_cast<uint8_t>(data[0]) == 0xFF &&
      static_cast<uint8_t>(data[1]) == 0xFE) {
    *markup = FromUTF16Bytes(std::string_view(data).substr(2));
  } else {
    *markup = base::UTF8ToUTF16(data);
  }
  // No source URL is taken from the data, so the result is always empty.
  src_url->clear();
  size_t start = 0;
  size_t end = markup->size();
  // The declaration stays in the markup; only the fragment's start moves past it.
  const std::u16string prefix = base::UTF8ToUTF16(kHTMLCharsetPrefix);
  if (markup->compare(0, prefix.size(), prefix) == 0)
    start = prefix.size();
  constexpr std::u16string_view kStart = u"<!--StartFragment-->";
  constexpr std::u16string_view kEnd = u"<!--EndFragment-->";
  // Markers take precedence over the declaration. The start marker is 20 units long, so
  // "<!--StartFragment-->Hi<!--EndFragment-->" gives 20 and 22.
  const size_t start_marker = markup->find(kStart);
  if (start_marker != std::u16string::npos) {
    start = start_marker + kStart.size();
    const size_t end_marker = markup->rfind(kEnd);
    // An end marker that is missing or lies before the start leaves the end at the markup's end,
    // so start never exceeds end.
    if (end_marker != std::u16string::npos && end_marker >= start)
      end = end_marker;
  }
  *fragment_start = static_cast<uint32_t>(start);
  *fragment_end = static_cast<uint32_t>(end);
}

void Clipboard::ReadRTF(ClipboardBuffer buffer, std::string* result) const {
  ReadData(kMimeTypeRTF, buffer, result);
}

void Clipboard::ReadPng(ClipboardBuffer buffer,
                        std::vector<uint8_t>* png) const {
  std::string data;
  ReadData(kMimeTypePNG, buffer, &data);
  // The bytes are passed on as they are, without a check that they form a PNG image.
  png->assign(data.begin(), data.end());
}

void Clipboard::ReadBookmark(ClipboardBuffer buffer,
                             std::u16string* title,
                             std::string* url) const {
  std::string data;
  ReadData(kMimeTypeMozillaURL, buffer, &data);
  const std::u16string text = FromUTF16Bytes(data);
  // Only the first newline separates; without one the whole text is the URL and the title is
  // empty.
  const size_t newline = text.find(u'\n');
  *url = base::UTF16ToUTF8(text.substr(0, newline));
  *title = newline == std::u16string::npos ? std::u16string()
                                           : text.substr(newline + 1);
}

}  // namespace ui
