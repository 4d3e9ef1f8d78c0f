#include "ui/base/clipboard/clipboard.h"

#include <utility>

namespace ui {

// The platform's clipboard (clipboard_gtk.cc).
std::unique_ptr<Clipboard> CreatePlatformClipboard();

namespace {

thread_local std::unique_ptr<Clipboard> g_clipboard;

}  // namespace

Clipboard::Clipboard() = default;
Clipboard::~Clipboard() = default;

// static
Clipboard* Clipboard::GetForCurrentThread() {
  if (!g_clipboard)
    g_clipboard = CreatePlatformClipboard();
  return g_clipboard.get();
}

// static
void Clipboard::SetClipboardForCurrentThread(
    std::unique_ptr<Clipboard> clipboard) {
  g_clipboard = std::move(clipboard);
}

}  // namespace ui
