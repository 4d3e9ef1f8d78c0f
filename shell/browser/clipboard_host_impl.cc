/*
 * Answers a frame's clipboard reads and writes, and puts the user's own copies on the same
 * clipboard. Read and Write first reject a malformed request as a bad message, then ask Allowed,
 * which looks at focus and permission afresh on each call; a refusal is an ordinary reply of
 * false. WriteText skips Allowed and checks only the text. Each object owns itself and is deleted
 * by whichever comes first, the pipe's disconnection or the destruction of its page.
 */
#include "shell/browser/clipboard_host_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/permissions/permission_utils.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/permission_controller_delegate.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "ui/base/clipboard/clipboard.h"
#include "ui/base/clipboard/scoped_clipboard_writer.h"

namespace kestrune {

namespace {

// The match is exact: "text/plain;charset=utf-8" is not a known type.
bool KnownType(const std::string& type) {
  return type == "text/plain" || type == "text/html";
}

}  // namespace

// static
void ClipboardHostImpl::Create(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver) {
  if (!receiver.is_valid() || !content::WebContents::FromRenderFrameHost(frame))
    return;
  new ClipboardHostImpl(frame, std::move(receiver));
}

ClipboardHostImpl::ClipboardHostImpl(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver)
    : content::WebContentsObserver(
          content::WebContents::FromRenderFrameHost(frame)),
      frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  // Unretained holds because the handler belongs to receiver_, a member, and so cannot outlive the
  // object. If the page goes first, deleting the object drops this handler with it, so the two
  // ways out never both run.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](ClipboardHostImpl* self) { delete self; }, base::Unretained(this)));
}

ClipboardHostImpl::~ClipboardHostImpl() = default;

void ClipboardHostImpl::WebContentsDestroyed() { delete this; }

bool ClipboardHostImpl::Allowed(int permission) const {
  // The frame is kept as an id and looked up on each call, since it can go away while the page and
  // this object remain; the lookup then gives null and the request is refused.
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  if (!frame || !web_contents()) return false;
  // Only the page the user is working in reaches the clipboard.
  api::WebContents* page = api::WebContents::From(web_contents());
  // A page with no api::WebContents or no owner window is refused just like one whose window lacks
  // the focus.
  NativeWindow* window = page ? page->owner_window() : nullptr;
  if (!window || !window->IsFocused()) return false;
  content::PermissionControllerDelegate* delegate =
      web_contents()->GetBrowserContext()
          ? web_contents()->GetBrowserContext()->GetPermissionControllerDelegate()
          : nullptr;
  // This reads the current status and prompts nobody: a permission still to be asked for counts as
  // refused.
  return delegate &&
         delegate->GetPermissionStatusForCurrentDocument(
             static_cast<blink::PermissionType>(permission), frame) ==
             blink::mojom::PermissionStatus::GRANTED;
}

void ClipboardHostImpl::Read(const std::string& type, ReadCallback callback) {
  if (!KnownType(type)) {
    mojo::ReportBadMessage("a clipboard read of an unknown type");
    return;
  }
  // The false here lets the page tell a refusal from an empty clipboard, which answers true with
  // an empty string.
  if (!Allowed(static_cast<int>(blink::PermissionType::CLIPBOARD_READ_WRITE))) {
    std::move(callback).Run(false, std::string());
    return;
  }
  ui::Clipboard* clipboard = ui::Clipboard::GetForCurrentThread();
  std::u16string text;
  if (type == "text/plain") {
    clipboard->ReadText(ui::ClipboardBuffer::kCopyPaste, &text);
  } else {
    std::u16string markup;
    std::string url;
    uint32_t start = 0, end = 0;
    // ReadHTML also reports which part of the markup was the copied fragment, as offsets start and
    // end; only that part is returned.
    clipboard->ReadHTML(ui::ClipboardBuffer::kCopyPaste, &markup, &url, &start,
                        &end);
    // For markup "<b>hi</b>" (9 units) with start 3 and end 5, substr(3, 2) gives "hi". Offsets
    // that are reversed, equal or past the end leave text empty, and the reply is still true.
    // Without the check on start, substr could throw.
    if (start < markup.size() && end > start && end <= markup.size())
      text = markup.substr(start, end - start);
  }
  std::move(callback).Run(true, base::UTF16ToUTF8(text));
}

void ClipboardHostImpl::Write(const std::string& type, const std::string& data,
                              WriteCallback callback) {
  if (!KnownType(type) || data.size() > kMaxWriteBytes) {
    mojo::ReportBadMessage("a clipboard write of an unknown type or size");
    return;
  }
  if (!Allowed(
          static_cast<int>(blink::PermissionType::CLIPBOARD_SANITIZED_WRITE))) {
    std::move(callback).Run(false);
    return;
  }
  // Needed only for the HTML case, which records the address of the frame's document with the
  // markup.
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  ui::ScopedClipboardWriter writer(ui::ClipboardBuffer::kCopyPaste);
  if (type == "text/plain")
    writer.WriteText(base::UTF8ToUTF16(data));
  else
    writer.WriteHTML(base::UTF8ToUTF16(data),
                     frame ? frame->GetLastCommittedURL().spec() : std::string());
  std::move(callback).Run(true);
}

void ClipboardHostImpl::WriteText(const std::string& text) {
  // The user's own copy (the renderer sends it for Ctrl+C): no permission
  // to ask, but what comes is still checked.
  // A page's selection may hold noncharacters: they are still text.
  if (text.size() > kMaxWriteBytes ||
      !base::IsStringUTF8AllowingNoncharacters(text)) {
    mojo::ReportBadMessage("ClipboardHost.WriteText: text too long or not UTF-8");
    return;
  }
  ui::ScopedClipboardWriter writer(ui::ClipboardBuffer::kCopyPaste);
  writer.WriteText(base::UTF8ToUTF16(text));
}

}  // namespace kestrune
