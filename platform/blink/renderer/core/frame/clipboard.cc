/*
 * Gives a window its clipboard object, made on first use and then found again as an attachment of
 * that window.
 */
#include "blink/renderer/core/frame/clipboard.h"

#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {
// Its address is the attachment key; the value is not used.
const char kClipboardKey = 0;
}  // namespace

Clipboard* Clipboard::From(LocalDOMWindow& window) {
  if (auto* existing = static_cast<Clipboard*>(window.GetAttachment(&kClipboardKey)))
    return existing;
  scoped_refptr<Clipboard> clipboard(new Clipboard());
  // Taken before the move below leaves `clipboard` empty.
  Clipboard* raw = clipboard.get();
  window.SetAttachment(&kClipboardKey, std::move(clipboard), nullptr);
  return raw;
}

bool Clipboard::Supports(const std::string& type) {
  return type == "text/plain" || type == "text/html";
}

scoped_refptr<ClipboardItem> ClipboardItem::Create(Entries entries) {
  return scoped_refptr<ClipboardItem>(new ClipboardItem(std::move(entries)));
}

}  // namespace blink
