#ifndef CONTENT_PUBLIC_BROWSER_DESKTOP_STREAMS_REGISTRY_H_
#define CONTENT_PUBLIC_BROWSER_DESKTOP_STREAMS_REGISTRY_H_

#include <map>
#include <optional>
#include <string>

#include "base/time/time.h"
#include "url/origin.h"

namespace content {

// Capture sources handed to one frame under an id it cannot guess: the
// browser registers a source for a frame, the frame's page names the id
// when it asks for capture, and only that frame of that origin gets the
// source, once and soon after. UI thread only.
class DesktopStreamsRegistry {
 public:
  // How long an id stays good.
  static constexpr base::TimeDelta kLifetime = base::Seconds(10);

  static DesktopStreamsRegistry* GetInstance();

  DesktopStreamsRegistry();
  DesktopStreamsRegistry(const DesktopStreamsRegistry&) = delete;
  DesktopStreamsRegistry& operator=(const DesktopStreamsRegistry&) = delete;
  ~DesktopStreamsRegistry();

  // The id under which the frame (`render_process_id`, `render_frame_id`)
  // of `origin` may capture `source` (a capture id's text form); `type`
  // names the kind of stream ("tab", "screen"...).
  std::string RegisterStream(int render_process_id,
                             int render_frame_id,
                             const url::Origin& origin,
                             const std::string& source,
                             const std::string& type);
  // The source registered under `id` for this frame and origin, which it
  // gives up; nothing for an unknown, expired or foreign id.
  std::optional<std::string> RequestMediaForStreamId(
      const std::string& id,
      int render_process_id,
      int render_frame_id,
      const url::Origin& origin);

  // The clock the lifetime is measured on (the real one when null).
  void SetNowForTesting(base::TimeTicks (*now)()) { now_ = now; }

 private:
  struct Entry {
    int render_process_id;
    int render_frame_id;
    url::Origin origin;
    std::string source;
    std::string type;
    base::TimeTicks registered;
  };
  base::TimeTicks Now() const;
  void DropExpired();

  std::map<std::string, Entry> entries_;
  base::TimeTicks (*now_)() = nullptr;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DESKTOP_STREAMS_REGISTRY_H_
