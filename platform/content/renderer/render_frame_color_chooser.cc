// The renderer's end of a colour input's and a date input's chooser.

#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

// The browser answers with a flag and a colour, while the caller wants one optional value. The
// adapter holds only `done`, not the frame.
void RenderFrameImpl::OpenColorChooser(
    uint32_t color, base::OnceCallback<void(std::optional<uint32_t>)> done) {
  frame_host_->OpenColorChooser(
      color, base::BindOnce(
                 [](base::OnceCallback<void(std::optional<uint32_t>)> done,
                    bool chosen, uint32_t color) {
                   // The flag alone decides: (true, 0) is the chosen colour 0, while (false, 0) is
                   // no choice at all.
                   std::move(done).Run(chosen ? std::optional<uint32_t>(color)
                                              : std::nullopt);
                 },
                 std::move(done)));
}

// Works as the colour chooser does, with the value as text in both directions.
void RenderFrameImpl::OpenDateChooser(
    const std::string& value, base::OnceCallback<void(std::optional<std::string>)> done) {
  frame_host_->OpenDateChooser(
      value, base::BindOnce(
                 [](base::OnceCallback<void(std::optional<std::string>)> done, bool chosen,
                    const std::string& value) {
                   // An empty text that was chosen stays a value, distinct from the nullopt of a
                   // chooser closed without a choice.
                   std::move(done).Run(chosen ? std::optional<std::string>(value)
                                              : std::nullopt);
                 },
                 std::move(done)));
}

// As for dates, but `type` goes along to tell the browser which kind of chooser is wanted.
void RenderFrameImpl::OpenDateTimeChooser(
    const std::string& type, const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  frame_host_->OpenDateTimeChooser(
      type, value,
      base::BindOnce(
          [](base::OnceCallback<void(std::optional<std::string>)> done, bool chosen,
             const std::string& value) {
            std::move(done).Run(chosen ? std::optional<std::string>(value)
                                       : std::nullopt);
          },
          std::move(done)));
}

}  // namespace content
