// webContents.getMediaSourceId(requestWebContents): an id under which the
// requesting page may capture this one (getUserMedia with the "tab"
// source), registered for that page's main frame only.
#include <string>

#include "content/public/browser/desktop_streams_registry.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_media_capture_id.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/object_template_builder.h"

namespace kestrune::api {

// Reads the requesting page from the arguments, builds a capture id from this page's main frame
// and registers it with the desktop streams registry against the requester's main frame and
// origin. The string returned to script is the registry's answer, not the capture id itself. A bad
// argument throws a TypeError, while a missing main frame on either side gives an empty string and
// no exception.
std::string WebContents::GetMediaSourceIdFor(gin_helper::Arguments* args) {
  v8::Local<v8::Value> value;
  WebContents* requester = nullptr;
  if (!args->GetNext(&value) ||
      !gin::ConvertFromV8(args->isolate(), value, &requester) || !requester ||
      !requester->web_contents()) {
    args->ThrowTypeError("requestWebContents must be a WebContents");
    return std::string();
  }
  content::RenderFrameHost* captured =
      web_contents() ? web_contents()->GetPrimaryMainFrame() : nullptr;
  if (!captured) return std::string();
  content::WebContentsMediaCaptureId source;
  // These two ids name the page to be captured, while those passed to RegisterStream below name
  // the page that may capture it.
  source.render_process_id = captured->GetGlobalId().child_id;
  source.main_render_frame_id = captured->GetRoutingID();
  content::RenderFrameHost* frame =
      requester->web_contents()->GetPrimaryMainFrame();
  if (!frame) return std::string();
  return content::DesktopStreamsRegistry::GetInstance()->RegisterStream(
      frame->GetGlobalId().child_id, frame->GetRoutingID(),
      frame->GetLastCommittedOrigin(), source.ToString(),
      "tab");
}

// static
void WebContents::FillMediaMethods(v8::Isolate* isolate,
                                   v8::Local<v8::ObjectTemplate> prototype) {
  gin_helper::ObjectTemplateBuilder(isolate, prototype)
      .SetMethod("getMediaSourceId", &WebContents::GetMediaSourceIdFor);
}

}  // namespace kestrune::api
