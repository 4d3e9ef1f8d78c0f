#include "shell/browser/api/kestrune_api_web_frame_main.h"

#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "content/public/browser/render_frame_host.h"

namespace kestrune::api {

namespace {

using FrameKey = std::pair<v8::Isolate*, content::GlobalRenderFrameHostId>;

// The live objects, one per isolate and frame.
std::map<FrameKey, WebFrameMain*>& Objects() {
  static base::NoDestructor<std::map<FrameKey, WebFrameMain*>> objects;
  return *objects;
}

}  // namespace

gin::WrapperInfo WebFrameMain::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
gin::Handle<WebFrameMain> WebFrameMain::From(v8::Isolate* isolate,
                                             content::RenderFrameHost* frame) {
  if (!frame)
    return gin::Handle<WebFrameMain>();
  FrameKey key(isolate, frame->GetGlobalId());
  auto it = Objects().find(key);
  WebFrameMain* object = it != Objects().end()
                             ? it->second
                             : new WebFrameMain(isolate, frame->GetGlobalId());
  return gin::CreateHandle(isolate, object);
}

WebFrameMain::WebFrameMain(v8::Isolate* isolate,
                           content::GlobalRenderFrameHostId id)
    : isolate_(isolate), id_(id) {
  Objects()[FrameKey(isolate_, id_)] = this;
}

WebFrameMain::~WebFrameMain() {
  Objects().erase(FrameKey(isolate_, id_));
}

content::RenderFrameHost* WebFrameMain::render_frame_host() const {
  return content::RenderFrameHost::FromID(id_);
}

const char* WebFrameMain::GetTypeName() {
  return "WebFrameMain";
}

}  // namespace kestrune::api
