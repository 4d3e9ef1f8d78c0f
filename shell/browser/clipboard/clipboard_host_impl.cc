/*
 * Takes the text a frame copies, checks its size and encoding, and puts it on the copy-and-paste
 * clipboard as UTF-16. Create makes one object per pipe and keeps no pointer to it; the disconnect
 * handler set in the constructor is what frees it, so that handler must stay in place.
 */
#include "shell/browser/clipboard/clipboard_host_impl.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/message.h"
#include "ui/base/clipboard/scoped_clipboard_writer.h"

namespace kestrune {

// static
void ClipboardHostImpl::Create(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver) {
  if (!frame || !receiver.is_valid()) return;
  new ClipboardHostImpl(std::move(receiver));
}

ClipboardHostImpl::ClipboardHostImpl(
    mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver)
    : receiver_(this, std::move(receiver)) {
  // Freed after the disconnection is told, not from inside it.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](ClipboardHostImpl* self) {
        base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
            FROM_HERE,
            base::BindOnce([](ClipboardHostImpl* gone) { delete gone; }, self));
      },
      base::Unretained(this)));
}

ClipboardHostImpl::~ClipboardHostImpl() = default;

void ClipboardHostImpl::WriteText(const std::string& text) {
  // The limit counts UTF-8 bytes, not characters, and is inclusive: 16,777,216 bytes pass, one
  // more does not.
  if (text.size() > kMaxTextBytes || !base::IsStringUTF8(text)) {
    mojo::ReportBadMessage("ClipboardHost.WriteText: text too long or not UTF-8");
    return;
  }
  // The writer commits what it holds when it goes out of scope.
  ui::ScopedClipboardWriter writer(ui::ClipboardBuffer::kCopyPaste);
  writer.WriteText(base::UTF8ToUTF16(text));
}

}  // namespace kestrune
