/*
 * Hands out random ids that stand for a chosen capture source and trades each one back for it
 * once. An entry is bound to the frame and origin it was registered for. No timer runs: both
 * registering and redeeming first drop entries that have outlived kLifetime.
 */
#include "content/public/browser/desktop_streams_registry.h"

#include <vector>

#include "base/base64.h"
#include "base/no_destructor.h"
#include "crypto/random.h"

namespace content {

// static
DesktopStreamsRegistry* DesktopStreamsRegistry::GetInstance() {
  static base::NoDestructor<DesktopStreamsRegistry> instance;
  return instance.get();
}

DesktopStreamsRegistry::DesktopStreamsRegistry() = default;
DesktopStreamsRegistry::~DesktopStreamsRegistry() = default;

base::TimeTicks DesktopStreamsRegistry::Now() const {
  // A clock set by a test wins over the real one.
  return now_ ? now_() : base::TimeTicks::Now();
}

void DesktopStreamsRegistry::DropExpired() {
  const base::TimeTicks now = Now();
  std::erase_if(entries_, [&](const auto& entry) {
    // An entry aged exactly kLifetime is still kept.
    return now - entry.second.registered > kLifetime;
  });
}

std::string DesktopStreamsRegistry::RegisterStream(int render_process_id,
                                                   int render_frame_id,
                                                   const url::Origin& origin,
                                                   const std::string& source,
                                                   const std::string& type) {
  DropExpired();
  std::string id;
  do {
    // 24 bytes encode to exactly 32 base64 characters, with no padding.
    std::vector<uint8_t> random(24);
    crypto::RandBytes(random.data(), random.size());
    // Drawn again on a clash, so a live entry is never overwritten.
    id = base::Base64Encode(random);
  } while (entries_.count(id));
  entries_[id] = {render_process_id, render_frame_id, origin, source, type,
                  Now()};
  return id;
}

std::optional<std::string> DesktopStreamsRegistry::RequestMediaForStreamId(
    const std::string& id,
    int render_process_id,
    int render_frame_id,
    const url::Origin& origin) {
  DropExpired();
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  const Entry& entry = it->second;
  // Only the frame it was made for, still showing the same origin.
  if (entry.render_process_id != render_process_id ||
      entry.render_frame_id != render_frame_id ||
      entry.origin != origin)
    return std::nullopt;
  // Copied before the erase, because entry refers into the map. A refused request returns earlier
  // and leaves the entry for its rightful frame.
  std::string source = entry.source;
  entries_.erase(it);
  return source;
}

}  // namespace content
