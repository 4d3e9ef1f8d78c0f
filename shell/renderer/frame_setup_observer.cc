/*
 * Brings a frame's script contexts to the renderer client and reports layout and drag regions to
 * the browser. A new context enters at DidInstallConditionalFeatures, where ShouldNotifyClient
 * picks the world the client hears of. With context isolation, the main world's turn also creates
 * the isolated world, which comes back in through the same method. Set-up held back by
 * delayed_initialization_ is replayed from DidClearWindowObject once the first empty document has
 * been replaced.
 */
#include "shell/renderer/frame_setup_observer.h"

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_meaningful_layout.h"
#include "content/public/renderer/render_frame.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/renderer/renderer_client_base.h"
#include "shell/common/world_ids.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace kestrune {

namespace {

constexpr char kIsolatedWorldName[] = "Kestrune Isolated Context";

}  // namespace

FrameSetupObserver::FrameSetupObserver(content::RenderFrame* render_frame,
                                       BaseRendererClient* renderer_client)
    : content::RenderFrameObserver(render_frame),
      renderer_client_(renderer_client) {}

FrameSetupObserver::~FrameSetupObserver() = default;

// RenderFrameCreated in the renderer client keeps no pointer to the observer, so it deletes itself
// here; no member may be touched afterwards.
void FrameSetupObserver::OnDestruct() {
  delete this;
}

// Both the choice of world in ShouldNotifyClient and the making of the isolated world rest on this
// test, so a frame whose client waits for world 999 also gets that world.
bool FrameSetupObserver::IsMainFrameOrSubFramesIntegrated() const {
  return render_frame()->IsMainFrame() ||
         render_frame()->GetBlinkPreferences().node_integration_in_sub_frames;
}

bool FrameSetupObserver::ShouldNotifyClient(int world_id) const {
  const blink::web_pref::WebPreferences& prefs =
      render_frame()->GetBlinkPreferences();
  // An <iframe> without a document of its own gets nothing.
  if (prefs.node_integration_in_sub_frames && !render_frame()->IsMainFrame() &&
      render_frame()->GetWebFrame()->GetDocumentURL() == GURL("about:blank")) {
    return false;
  }
  // With isolation on, the main frame answers true for world 999 and false for the main world. A
  // subframe without node_integration_in_sub_frames skips this branch and answers true for the
  // main world, as no isolated world is made for it.
  if (prefs.context_isolation && IsMainFrameOrSubFramesIntegrated())
    return world_id == kIsolatedWorldId;
  return world_id == kMainWorldId;
}

void FrameSetupObserver::DidInstallConditionalFeatures(
    v8::Local<v8::Context> context,
    int32_t world_id) {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  // A window opened by script waits for its real page, unless it was
  // opened on about:blank, which is its page.
  if (frame->Opener() && frame->IsOnInitialEmptyDocument() &&
      frame->GetDocumentURL() != GURL("about:blank")) {
    delayed_initialization_ = true;
    return;
  }
  // Cleared before any set-up, so that a later DidClearWindowObject does not set up the same frame
  // a second time.
  delayed_initialization_ = false;

  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::MicrotasksScope microtasks(
      isolate, context->GetMicrotaskQueue(), false,
      v8::MicrotasksScope::kDoNotRunMicrotasks);
  if (ShouldNotifyClient(world_id))
    renderer_client_->DidCreateScriptContext(context, render_frame());

  if (render_frame()->GetBlinkPreferences().context_isolation &&
      world_id == kMainWorldId && IsMainFrameOrSubFramesIntegrated()) {
    // Re-enters this for world 999, where the preloads run; the page's
    // own world is set up after them.
    CreateIsolatedWorldContext();
    if (!renderer_client_->IsWebViewFrame(context, render_frame()))
      renderer_client_->SetupMainWorldOverrides(context, render_frame());
  }
}

void FrameSetupObserver::WillReleaseScriptContext(v8::Local<v8::Context> context,
                                                  int32_t world_id) {
  // The answer is worked out afresh, not remembered from creation. The client can therefore hear
  // of the release of a context whose set-up was held back and never announced; NodeRendererClient
  // ignores it because the frame is not among its injected ones.
  if (ShouldNotifyClient(world_id))
    renderer_client_->WillReleaseScriptContext(context, render_frame());
}

void FrameSetupObserver::DidClearWindowObject() {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  if (delayed_initialization_ && !frame->IsOnInitialEmptyDocument()) {
    v8::Isolate* isolate = blink::MainThreadIsolate();
    // The handles below are made outside any script call, so this method opens its own handle
    // scope and enters the context itself.
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Context> context = frame->MainWorldScriptContext();
    gin_helper::MicrotasksScope microtasks(
        isolate, context->GetMicrotaskQueue(), false,
        v8::MicrotasksScope::kDoNotRunMicrotasks);
    v8::Context::Scope context_scope(context);
    // Only the main world is replayed by hand; where isolation applies, that call makes the
    // isolated world in its turn.
    DidInstallConditionalFeatures(context, kMainWorldId);
  }
  renderer_client_->DidClearWindowObject(render_frame());
}

void FrameSetupObserver::CreateIsolatedWorldContext() {
  blink::WebLocalFrame* frame = render_frame()->GetWebFrame();
  blink::IsolatedWorldInfo info;
  info.security_origin = frame->GetSecurityOrigin();
  info.human_readable_name = kIsolatedWorldName;
  // The origin and name must be registered before the script below runs, because that is when the
  // world's context comes into being.
  blink::SetIsolatedWorldInfo(kIsolatedWorldId, info);
  // The script itself does nothing. Running anything in the world makes Blink create its context,
  // and that brings DidInstallConditionalFeatures back for it.
  frame->ExecuteScriptInIsolatedWorld(
      kIsolatedWorldId, "void 0", blink::BackForwardCacheAware::kPossiblyDisallow);
}

void FrameSetupObserver::DidMeaningfulLayout(
    blink::WebMeaningfulLayout layout_type) {
  if (layout_type != blink::WebMeaningfulLayout::kVisuallyNonEmpty)
    return;
  // The remote lives for this one message; closing it on return does not take back what was
  // already sent.
  mojo::AssociatedRemote<mojom::KestruneWebContentsUtility> utility;
  render_frame()->GetRemoteAssociatedInterfaces()->GetInterface(&utility);
  utility->NotifyFirstNonEmptyLayout();
}

void FrameSetupObserver::DraggableRegionsChanged() {
  // The whole list each time, empty too: the browser drops what the page
  // no longer has. Viewport and window coordinates are the same here: the
  // page fills its view.
  std::vector<mojom::DraggableRegionPtr> regions;
  for (const blink::WebDraggableRegion& r :
       render_frame()->GetWebFrame()->GetDraggableRegions()) {
    auto region = std::make_unique<mojom::DraggableRegion>();
    region->draggable = r.draggable;
    region->bounds = gfx::Rect(r.x, r.y, r.width, r.height);
    regions.push_back(std::move(region));
  }
  mojo::AssociatedRemote<mojom::KestruneWebContentsUtility> utility;
  render_frame()->GetRemoteAssociatedInterfaces()->GetInterface(&utility);
  utility->UpdateDraggableRegions(std::move(regions));
}

}  // namespace kestrune
