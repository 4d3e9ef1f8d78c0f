// A frame's date choosers: one at a time, answered by the contents'
// delegate (cancelled when there is none).

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"

namespace content {

namespace {

// "yyyy-mm-dd" of a real day, or nothing: the delegate sees no other text
// from the page, and the page gets no other text back.
std::string DayOrEmpty(const std::string& value) {
  int year = 0, month = 0, day = 0;
  char tail = 0;
  if (value.size() != 10 ||
      std::sscanf(value.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3 ||
      year < 1 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::string();
  return value;
}

}  // namespace

void RenderFrameHostImpl::OpenDateChooser(const std::string& value,
                                          OpenDateChooserCallback callback) {
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  if (date_chooser_open_ || !delegate) {
    std::move(callback).Run(false, std::string());
    return;
  }
  date_chooser_open_ = true;
  delegate->OpenDateChooser(
      this, DayOrEmpty(value),
      base::BindOnce(
          [](base::WeakPtr<RenderFrameHostImpl> self, OpenDateChooserCallback callback,
             std::optional<std::string> chosen) {
            if (self) self->date_chooser_open_ = false;
            std::string day = chosen ? DayOrEmpty(*chosen) : std::string();
            std::move(callback).Run(!day.empty(), day);
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void WebContentsDelegate::OpenDateChooser(
    RenderFrameHost* frame, const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  std::move(done).Run(std::nullopt);
}

}  // namespace content
