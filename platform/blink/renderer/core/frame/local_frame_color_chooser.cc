// Colour and date inputs asking the host for the user's colour or day: the
// chosen one becomes the input's value, with input and change as after
// typing.

#include <cstdio>
#include <cstdlib>

#include "base/functional/bind.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// How long a click or a key press counts as the user's (as for files).
constexpr base::TimeDelta kUserActivationLifetime = base::Seconds(5);

}  // namespace

bool LocalFrame::HasUserActivation() const {
  return !last_user_activation_.is_null() &&
         base::TimeTicks::Now() - last_user_activation_ <= kUserActivationLifetime;
}

void LocalFrame::ColorChooserRequested(HTMLInputElement& input) {
  if (!client_ || !ConsumeUserActivation()) return;
  // The value is always "#rrggbb".
  const uint32_t color =
      static_cast<uint32_t>(std::strtoul(input.value().c_str() + 1, nullptr, 16));
  client_->OpenColorChooser(
      color, base::BindOnce(
                 [](scoped_refptr<HTMLInputElement> input,
                    std::optional<uint32_t> chosen) {
                   if (!chosen || !input->isConnected()) return;
                   char value[8];
                   snprintf(value, sizeof value, "#%06x", *chosen & 0xffffff);
                   if (input->value() == value) return;
                   input->ApplyUserEdit(value, 0, "", std::nullopt);
                   input->CommitUserEdits();
                 },
                 scoped_refptr<HTMLInputElement>(&input)));
}

void LocalFrame::DateChooserRequested(HTMLInputElement& input) {
  if (!client_ || !ConsumeUserActivation()) return;
  const std::string type = input.type();
  // The answer is for an input still of the type it was asked for.
  auto apply = base::BindOnce(
      [](scoped_refptr<HTMLInputElement> input, std::string type,
         std::optional<std::string> chosen) {
        if (!chosen || !input->isConnected() || input->type() != type)
          return;
        if (input->value() == *chosen) return;
        input->ApplyUserEdit(*chosen, 0, "", std::nullopt);
        input->CommitUserEdits();
      },
      scoped_refptr<HTMLInputElement>(&input), type);
  if (type == "date")
    client_->OpenDateChooser(input.value(), std::move(apply));
  else
    client_->OpenDateTimeChooser(type, input.value(), std::move(apply));
}

}  // namespace blink
