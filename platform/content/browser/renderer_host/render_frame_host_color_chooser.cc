// A frame's colour choosers: one at a time, answered by the contents'
// delegate (cancelled when there is none).

#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"

namespace content {

void RenderFrameHostImpl::OpenColorChooser(uint32_t color,
                                           OpenColorChooserCallback callback) {
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  if (color_chooser_open_ || !delegate) {
    // Refused at once, so a second request gets its answer without disturbing the chooser already
    // open.
    std::move(callback).Run(false, 0);
    return;
  }
  // Set before the delegate is called, because the default one answers during the call; set
  // afterwards, the flag would stay true and block later choosers.
  color_chooser_open_ = true;
  delegate->OpenColorChooser(
      this, color & 0xffffff,
      base::BindOnce(
          [](base::WeakPtr<RenderFrameHostImpl> self,
             OpenColorChooserCallback callback, std::optional<uint32_t> chosen) {
            // The frame may be gone by the time a colour is chosen; the callback owns what it
            // needs and runs regardless. No choice gives false and 0.
            if (self) self->color_chooser_open_ = false;
            std::move(callback).Run(chosen.has_value(),
                                    chosen.value_or(0) & 0xffffff);
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void WebContentsDelegate::OpenColorChooser(
    RenderFrameHost* frame, uint32_t color,
    base::OnceCallback<void(std::optional<uint32_t>)> done) {
  std::move(done).Run(std::nullopt);
}

}  // namespace content
