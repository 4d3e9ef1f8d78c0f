// File inputs asking the host for the user's files, and the user
// activation that such requests need.

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// How long a click or a key press lets the page ask for what needs it.
constexpr base::TimeDelta kUserActivationLifetime = base::Seconds(5);

// Only the five characters of HTML's ASCII whitespace are cut, at the ends and not inside. For "
// .PNG " begin is 1 and end is 4, so substr(1, 4) gives ".PNG".
std::string TrimAsciiWhitespace(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t\n\r\f");
  // A blank string has no begin to count from, so it comes back empty here.
  if (begin == std::string_view::npos)
    return std::string();
  size_t end = s.find_last_not_of(" \t\n\r\f");
  return std::string(s.substr(begin, end - begin + 1));
}

}  // namespace

void LocalFrame::NotifyUserActivation() {
  // Read once, so that all the frames marked below expire at the same moment.
  const base::TimeTicks now = base::TimeTicks::Now();
  // An activation in a child frame counts for the frames above it too,
  // and for the frames below it of its own origin.
  for (LocalFrame* frame = this; frame; frame = frame->parent_)
    frame->last_user_activation_ = now;
  // A walk with its own stack instead of recursion. A frame of another origin is dropped together
  // with its subtree, so a frame of this origin nested inside it is not marked.
  std::vector<LocalFrame*> below(children_.begin(), children_.end());
  while (!below.empty()) {
    LocalFrame* frame = below.back();
    below.pop_back();
    if (!frame->origin().IsSameOriginWith(origin_)) continue;
    frame->last_user_activation_ = now;
    below.insert(below.end(), frame->children_.begin(), frame->children_.end());
  }
}

// Only looks: the activation stays usable. A null time means there was none or it was consumed; at
// exactly five seconds it still counts.
bool LocalFrame::HasTransientUserActivation() const {
  return !last_user_activation_.is_null() &&
         base::TimeTicks::Now() - last_user_activation_ <= kUserActivationLifetime;
}

bool LocalFrame::ConsumeUserActivation() {
  if (last_user_activation_.is_null() ||
      base::TimeTicks::Now() - last_user_activation_ > kUserActivationLifetime)
    return false;
  // Clearing the ancestors too keeps one click from being spent again by a frame above.
  for (LocalFrame* frame = this; frame; frame = frame->parent_)
    frame->last_user_activation_ = base::TimeTicks();
  return true;
}

void LocalFrame::FileChooserRequested(HTMLInputElement& input) {
  // Checked before consuming, so a frame without a client does not use up the activation.
  if (!client_)
    return;
  if (!ConsumeUserActivation()) {
    client_->AddConsoleMessage(
        ConsoleLevel::kWarning,
        "File chooser dialog can only be shown with a user activation.", 0,
        std::string());
    return;
  }
  auto params = std::make_unique<mojom::FileChooserParams>();
  // A folder request wins when both attributes are present.
  params->mode = input.FastHasAttribute("webkitdirectory")
                     ? mojom::FileChooserMode::kUploadFolder
                 : input.FastHasAttribute("multiple")
                     ? mojom::FileChooserMode::kOpenMultiple
                     : mojom::FileChooserMode::kOpen;
  if (const std::string* accept = input.FastGetAttribute("accept")) {
    std::string_view rest(*accept);
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string token = TrimAsciiWhitespace(rest.substr(0, comma));
      if (!token.empty())
        params->accept_types.push_back(AsciiLower(token));
      // Needed to end the loop: npos + 1 wraps to 0, and removing nothing would read the last
      // entry forever.
      if (comma == std::string_view::npos)
        break;
      rest.remove_prefix(comma + 1);
    }
  }
  params->need_local_path = true;
  if (Document* document = GetDocument())
    params->requestor = document->URL();
  // The callback holds a reference, so the input outlives the wait for an answer even if the page
  // drops it.
  client_->RunFileChooser(
      std::move(params),
      base::BindOnce(
          [](scoped_refptr<HTMLInputElement> input,
             std::optional<std::vector<scoped_refptr<File>>> files) {
            // No list means the user dismissed the chooser. The page hears of it by a trusted
            // cancel event that bubbles and cannot be cancelled.
            if (!files) {
              scoped_refptr<Event> cancel = Event::Create("cancel", true, false);
              cancel->SetTrusted(true);
              input->DispatchEvent(*cancel);
              return;
            }
            input->SetFilesFromUser(FileList::Create(std::move(*files)));
          },
          scoped_refptr<HTMLInputElement>(&input)));
}

}  // namespace blink
