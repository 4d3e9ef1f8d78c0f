#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_

#include "content/public/browser/global_routing_id.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "v8.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune::api {

// The script object of one frame ("WebFrameMain"). It names its frame by
// id, so it never keeps the frame alive and finds out by itself when the
// frame is gone. So far it is only the identity that converters hand out;
// the frame's script methods come with the frame module.
class WebFrameMain : public gin::Wrappable<WebFrameMain> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  WebFrameMain(const WebFrameMain&) = delete;
  WebFrameMain& operator=(const WebFrameMain&) = delete;

  // The object of `frame` in `isolate`, made and registered when there is
  // none yet; empty for a null frame.
  static gin::Handle<WebFrameMain> From(v8::Isolate* isolate,
                                        content::RenderFrameHost* frame);

  // The frame; null once it is gone.
  content::RenderFrameHost* render_frame_host() const;

  // gin::Wrappable:
  const char* GetTypeName() override;

 private:
  WebFrameMain(v8::Isolate* isolate, content::GlobalRenderFrameHostId id);
  ~WebFrameMain() override;

  v8::Isolate* const isolate_;
  const content::GlobalRenderFrameHostId id_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_
