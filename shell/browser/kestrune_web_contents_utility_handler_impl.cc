#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"

#include <utility>

#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "shell/browser/api/kestrune_api_browser_window.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "shell/browser/web_contents_zoom_controller.h"

namespace kestrune {

namespace {

// A page's region, kept on the page so that it goes with it.
const char kDraggableRegionKey[] = "DraggableRegion";

struct RegionData : base::SupportsUserData::Data {
  explicit RegionData(DraggableRegion region) : region(std::move(region)) {}
  DraggableRegion region;
};

}  // namespace

DraggableRegion::DraggableRegion(std::vector<mojom::DraggableRegionPtr> records)
    : records_(std::move(records)) {}
DraggableRegion::DraggableRegion(DraggableRegion&&) = default;
DraggableRegion& DraggableRegion::operator=(DraggableRegion&&) = default;
DraggableRegion::~DraggableRegion() = default;

bool DraggableRegion::Contains(const gfx::Point& point) const {
  // Adding and cutting out in list order leaves a point where the last
  // record that covers it put it.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (*it && (*it)->bounds.Contains(point))
      return (*it)->draggable;
  }
  return false;
}

// static
const DraggableRegion* DraggableRegion::From(
    content::WebContents* web_contents) {
  auto* data = static_cast<RegionData*>(
      web_contents ? web_contents->GetUserData(kDraggableRegionKey) : nullptr);
  return data ? &data->region : nullptr;
}

// static
void KestruneWebContentsUtilityHandlerImpl::Create(
    content::RenderFrameHost* frame_host,
    mojo::PendingAssociatedReceiver<mojom::KestruneWebContentsUtility>
        receiver) {
  if (!receiver.is_valid() ||
      !content::WebContents::FromRenderFrameHost(frame_host)) {
    return;
  }
  new KestruneWebContentsUtilityHandlerImpl(frame_host, std::move(receiver));
}

KestruneWebContentsUtilityHandlerImpl::KestruneWebContentsUtilityHandlerImpl(
    content::RenderFrameHost* frame_host,
    mojo::PendingAssociatedReceiver<mojom::KestruneWebContentsUtility> receiver)
    : content::WebContentsObserver(
          content::WebContents::FromRenderFrameHost(frame_host)),
      frame_id_(frame_host->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(base::BindOnce(
      [](KestruneWebContentsUtilityHandlerImpl* self) { delete self; },
      base::Unretained(this)));
}

KestruneWebContentsUtilityHandlerImpl::
    ~KestruneWebContentsUtilityHandlerImpl() = default;

void KestruneWebContentsUtilityHandlerImpl::WebContentsDestroyed() {
  delete this;
}

void KestruneWebContentsUtilityHandlerImpl::NotifyFirstNonEmptyLayout() {
  // Only the page's own first paint makes it ready: a frame inside it, or
  // one already gone, says nothing about the page.
  content::RenderFrameHost* sender =
      content::RenderFrameHost::FromID(frame_id_);
  if (!sender || sender != web_contents()->GetPrimaryMainFrame())
    return;
  if (api::WebContents* page = api::WebContents::From(web_contents()))
    page->Emit("ready-to-show");
  // Then its window's turn, when the page is a window's own.
  if (api::BrowserWindow* window =
          api::BrowserWindow::FromPage(web_contents())) {
    window->OnPageReadyToShow();
  }
}

void KestruneWebContentsUtilityHandlerImpl::UpdateDraggableRegions(
    std::vector<mojom::DraggableRegionPtr> regions) {
  // No page has more areas or larger ones than these; a renderer that
  // says otherwise is not a page's.
  constexpr size_t kMaxRegions = 1024;
  constexpr int kMaxExtent = 1 << 20;
  if (regions.size() > kMaxRegions) {
    mojo::ReportBadMessage("more draggable regions than a page can have");
    return;
  }
  for (const auto& region : regions) {
    const gfx::Rect& r = region->bounds;
    if (r.x() < -kMaxExtent || r.x() > kMaxExtent || r.y() < -kMaxExtent ||
        r.y() > kMaxExtent || r.width() < 0 || r.height() < 0 ||
        r.width() > kMaxExtent || r.height() > kMaxExtent) {
      mojo::ReportBadMessage("a draggable region no page can have");
      return;
    }
  }
  // A framed window is dragged by its frame: its page keeps what it had.
  api::WebContents* page = api::WebContents::From(web_contents());
  if (NativeWindow* window = page ? page->owner_window() : nullptr;
      window && window->has_frame()) {
    return;
  }
  web_contents()->SetUserData(
      kDraggableRegionKey,
      std::make_unique<RegionData>(DraggableRegion(std::move(regions))));
}

void KestruneWebContentsUtilityHandlerImpl::SetTemporaryZoomLevel(
    double level) {
  // The page zooms without its host's level changing. The controller is
  // made on first use: a page's own request was lost when nothing had
  // made one yet.
  if (!web_contents())
    return;
  WebContentsZoomController::GetOrCreate(web_contents())
      ->SetTemporaryZoomLevel(level);
}

void KestruneWebContentsUtilityHandlerImpl::DoGetZoomLevel(
    DoGetZoomLevelCallback callback) {
  // The renderer waits for this answer, so it always gets one: a page
  // without a controller is at its zoom map's level.
  WebContentsZoomController* zoom =
      WebContentsZoomController::FromWebContents(web_contents());
  std::move(callback).Run(
      zoom ? zoom->GetZoomLevel()
           : web_contents() ? content::HostZoomMap::GetZoomLevel(web_contents())
                            : 0.0);
}

}  // namespace kestrune
