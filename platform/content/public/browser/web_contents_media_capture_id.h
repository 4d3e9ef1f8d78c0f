#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_MEDIA_CAPTURE_ID_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_MEDIA_CAPTURE_ID_H_

#include <optional>
#include <string>
#include <string_view>

namespace content {

// Names a frame of a page as a capture source; its text form is
// "web-contents-media-stream://<process id>:<frame id>", followed by
// "?disable_local_echo" when the captured audio is not played locally.
struct WebContentsMediaCaptureId {
  int render_process_id = 0;
  int main_render_frame_id = 0;
  bool disable_local_echo = false;

  std::string ToString() const;
  // Nothing for any other text.
  static std::optional<WebContentsMediaCaptureId> Parse(std::string_view text);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_MEDIA_CAPTURE_ID_H_
