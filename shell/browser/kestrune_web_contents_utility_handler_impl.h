#ifndef SHELL_BROWSER_KESTRUNE_WEB_CONTENTS_UTILITY_HANDLER_IMPL_H_
#define SHELL_BROWSER_KESTRUNE_WEB_CONTENTS_UTILITY_HANDLER_IMPL_H_

#include <vector>

#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "shell/common/api/api.mojom.h"
#include "ui/gfx/geometry/point.h"

namespace content {
class RenderFrameHost;
class WebContents;
}  // namespace content

namespace kestrune {

// The areas of a page that drag its frameless window, built from the
// renderer's records in list order: a draggable record adds its rectangle,
// another one cuts it out again, so later records win where they overlap.
class DraggableRegion {
 public:
  explicit DraggableRegion(std::vector<mojom::DraggableRegionPtr> records);
  DraggableRegion(DraggableRegion&&);
  DraggableRegion& operator=(DraggableRegion&&);
  ~DraggableRegion();

  // `point` in the page's coordinates.
  bool Contains(const gfx::Point& point) const;

  // The region of `web_contents`; null before its first update.
  static const DraggableRegion* From(content::WebContents* web_contents);

 private:
  std::vector<mojom::DraggableRegionPtr> records_;
};

// The browser end of one frame's kestrune.mojom.KestruneWebContentsUtility:
// the page's first paint (ready-to-show), its draggable areas and its
// temporary zoom level. Owns itself: it goes when the frame's pipe closes
// or its page is destroyed.
class KestruneWebContentsUtilityHandlerImpl
    : public mojom::KestruneWebContentsUtility,
      public content::WebContentsObserver {
 public:
  // Binds `receiver` for `frame_host`; an invalid one binds nothing.
  static void Create(
      content::RenderFrameHost* frame_host,
      mojo::PendingAssociatedReceiver<mojom::KestruneWebContentsUtility>
          receiver);

  KestruneWebContentsUtilityHandlerImpl(
      const KestruneWebContentsUtilityHandlerImpl&) = delete;
  KestruneWebContentsUtilityHandlerImpl& operator=(
      const KestruneWebContentsUtilityHandlerImpl&) = delete;

  // mojom::KestruneWebContentsUtility:
  void NotifyFirstNonEmptyLayout() override;
  void UpdateDraggableRegions(
      std::vector<mojom::DraggableRegionPtr> regions) override;
  void SetTemporaryZoomLevel(double level) override;
  using mojom::KestruneWebContentsUtility::DoGetZoomLevel;
  void DoGetZoomLevel(DoGetZoomLevelCallback callback) override;

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

 private:
  KestruneWebContentsUtilityHandlerImpl(
      content::RenderFrameHost* frame_host,
      mojo::PendingAssociatedReceiver<mojom::KestruneWebContentsUtility>
          receiver);
  ~KestruneWebContentsUtilityHandlerImpl() override;

  const content::GlobalRenderFrameHostId frame_id_;
  mojo::AssociatedReceiver<mojom::KestruneWebContentsUtility> receiver_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_WEB_CONTENTS_UTILITY_HANDLER_IMPL_H_
