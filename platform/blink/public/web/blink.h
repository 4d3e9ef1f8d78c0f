#ifndef BLINK_PUBLIC_WEB_BLINK_H_
#define BLINK_PUBLIC_WEB_BLINK_H_

#include <string>

#include "url/origin.h"
#include "v8.h"

namespace blink {

// The isolate of the renderer's main thread, which every frame of the
// process uses; null outside a renderer (and before its set-up).
v8::Isolate* MainThreadIsolate();
void SetMainThreadIsolate(v8::Isolate* isolate);

// What an isolated world is called in tools and which origin its contexts
// take, for every frame of the process.
struct IsolatedWorldInfo {
  url::Origin security_origin;
  std::string human_readable_name;
};
void SetIsolatedWorldInfo(int world_id, const IsolatedWorldInfo& info);
// The info set for `world_id`, or null.
const IsolatedWorldInfo* GetIsolatedWorldInfo(int world_id);

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_BLINK_H_
