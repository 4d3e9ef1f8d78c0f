// The zoom methods of the WebContents class.
#include <cmath>
#include <limits>

#include "content/public/browser/host_zoom_map.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_contents_zoom_controller.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"

namespace kestrune::api {

void WebContents::InitZoomController(const gin_helper::Dictionary& options) {
  double zoom_factor;
  if (options.Get("zoomFactor", &zoom_factor))
    ZoomController()->SetDefaultZoomFactor(zoom_factor);
  // The page's widget stays the same through every navigation, so one
  // registration covers the page's life.
  if (content::RenderWidgetHostView* view =
          web_contents()->GetRenderWidgetHostView())
    view->AddInputEventObserver(this);
}

WebContentsZoomController* WebContents::ZoomController() const {
  // Every page has one, also those whose object was made for a page the
  // framework did not make.
  return WebContentsZoomController::GetOrCreate(web_contents());
}

void WebContents::SetZoomLevel(double level) {
  ZoomController()->SetZoomLevel(level);
}

double WebContents::GetZoomLevel() const {
  return ZoomController()->GetZoomLevel();
}

void WebContents::SetZoomFactor(gin_helper::ErrorThrower thrower,
                                double factor) {
  // Not a number, or infinite, is no factor either: its level could not be
  // kept for the host.
  if (!(factor >= std::numeric_limits<double>::epsilon()) ||
      !std::isfinite(factor)) {
    thrower.ThrowError("'zoomFactor' must be a double greater than 0.0");
    return;
  }
  SetZoomLevel(content::HostZoomMap::ZoomFactorToZoomLevel(factor));
}

double WebContents::GetZoomFactor() const {
  return content::HostZoomMap::ZoomLevelToZoomFactor(GetZoomLevel());
}

}  // namespace kestrune::api
