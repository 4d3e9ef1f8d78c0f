/*
 * Keeps one zoom controller attached to a page and turns zoom requests into writes to the
 * HostZoomMap, for a host or temporarily for the main frame. SetZoomLevel and SetZoomMode park the
 * old and new levels in event_data_ before they write; the map then calls back OnZoomLevelChanged,
 * and UpdateState sends the parked data to the observers. In manual mode the level lives in
 * zoom_level_ instead and SetZoomLevel tells the observers directly. A navigation to a new
 * document first resets the mode and then applies the default factor, because the mode decides
 * where that level is written.
 */
#include "shell/browser/web_contents_zoom_controller.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "url/gurl.h"

namespace kestrune {

using content::HostZoomMap;

// static
WebContentsZoomController* WebContentsZoomController::GetOrCreate(
    content::WebContents* contents) {
  if (WebContentsZoomController* existing = FromWebContents(contents))
    return existing;
  // The constructor is private, so std::make_unique cannot be used. The page takes ownership
  // through its user data, and FromWebContents finds the same object on later calls.
  auto* controller = new WebContentsZoomController(contents);
  contents->SetUserData(UserDataKey(),
                        std::unique_ptr<WebContentsZoomController>(controller));
  return controller;
}

WebContentsZoomController::WebContentsZoomController(
    content::WebContents* contents)
    : content::WebContentsObserver(contents),
      content::WebContentsUserData<WebContentsZoomController>(*contents),
      host_zoom_map_(HostZoomMap::GetForWebContents(contents)) {
  zoom_level_ = host_zoom_map_->GetDefaultZoomLevel();
  // Unretained holds because the subscription is a member: it ends with this object at the latest,
  // and WebContentsDestroyed ends it earlier.
  zoom_subscription_ = host_zoom_map_->AddZoomLevelChangedCallback(
      base::BindRepeating(&WebContentsZoomController::OnZoomLevelChanged,
                          base::Unretained(this)));
  UpdateState(std::string());
}

WebContentsZoomController::~WebContentsZoomController() {
  embedder_zoom_controller_ = nullptr;
  for (Observer& observer : observers_)
    observer.OnZoomControllerDestroyed(this);
}

void WebContentsZoomController::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void WebContentsZoomController::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

content::GlobalRenderFrameHostId WebContentsZoomController::MainFrameId()
    const {
  content::RenderFrameHost* frame = GetWebContents().GetPrimaryMainFrame();
  return frame ? frame->GetGlobalId() : content::GlobalRenderFrameHostId();
}

// Leaves `host` untouched when it returns false, so callers must check the result before using it.
bool WebContentsZoomController::LastCommittedHost(std::string* host) const {
  content::NavigationEntry* entry =
      GetWebContents().GetController().GetLastCommittedEntry();
  if (!entry) return false;
  *host = HostZoomMap::GetHostOrSpec(entry->GetURL());
  return true;
}

double WebContentsZoomController::GetZoomLevel() const {
  // SetZoomMode gives the frame the default level in the map on entering manual mode, so the level
  // the page was asked to have can be read only from zoom_level_.
  if (zoom_mode_ == ZoomMode::kManual) return zoom_level_;
  return HostZoomMap::GetZoomLevel(&GetWebContents());
}

bool WebContentsZoomController::SetZoomLevel(double level) {
  content::RenderFrameHost* frame = GetWebContents().GetPrimaryMainFrame();
  if (!std::isfinite(level) || zoom_mode_ == ZoomMode::kDisabled || !frame ||
      !frame->IsRenderFrameLive()) {
    return false;
  }

  if (zoom_mode_ == ZoomMode::kManual) {
    // Nearly equal levels count as the same: after 1.0, a request for 1.0005 succeeds, tells
    // nobody and leaves zoom_level_ at 1.0.
    if (HostZoomMap::ZoomValuesEqual(zoom_level_, level)) return true;
    ZoomChangedEventData data{&GetWebContents(), zoom_level_, level, true,
                              zoom_mode_};
    zoom_level_ = level;
    NotifyObservers(data);
    return true;
  }

  // Must be parked before the map is written, since the map's callback consumes it. Parked later,
  // the observers would hear equal old and new levels, and the real change would go out with some
  // other update.
  event_data_ = std::make_unique<ZoomChangedEventData>(ZoomChangedEventData{
      &GetWebContents(), GetZoomLevel(), level, false, zoom_mode_});
  content::GlobalRenderFrameHostId id = frame->GetGlobalId();
  if (zoom_mode_ == ZoomMode::kIsolated ||
      host_zoom_map_->UsesTemporaryZoomLevel(id)) {
    // Observers hear of this change twice: the map's callback sends the parked data, then the
    // event below repeats it marked as temporary. An isolated page going from 0 to 1.0 reports
    // 0->1.0 both times.
    host_zoom_map_->SetTemporaryZoomLevel(id, level);
    ZoomChangedEventData data{&GetWebContents(), zoom_level_, level, true,
                              zoom_mode_};
    NotifyObservers(data);
  } else {
    std::string host;
    if (!LastCommittedHost(&host)) {
      // Nothing was written, so the parked data must go; otherwise the next update would report a
      // change that never took place.
      event_data_.reset();
      return false;
    }
    host_zoom_map_->SetZoomLevelForHost(host, level);
  }
  return true;
}

void WebContentsZoomController::SetTemporaryZoomLevel(double level) {
  // Also asked for by the page's renderer: a level that is no number is
  // nothing to tell anyone.
  if (!std::isfinite(level)) return;
  // Written for the main frame alone, so other pages of the same host keep their level.
  host_zoom_map_->SetTemporaryZoomLevel(MainFrameId(), level);
  ZoomChangedEventData data{&GetWebContents(), zoom_level_, level, true,
                            zoom_mode_};
  NotifyObservers(data);
}

bool WebContentsZoomController::UsesTemporaryZoomLevel() const {
  return host_zoom_map_->UsesTemporaryZoomLevel(MainFrameId());
}

void WebContentsZoomController::SetZoomMode(ZoomMode new_mode) {
  if (new_mode == zoom_mode_) return;

  content::GlobalRenderFrameHostId id = MainFrameId();
  // Read before anything changes, because the source depends on the mode being left: zoom_level_
  // for manual, the map for the others.
  double original_zoom_level = GetZoomLevel();
  event_data_ = std::make_unique<ZoomChangedEventData>(ZoomChangedEventData{
      &GetWebContents(), original_zoom_level, original_zoom_level, false,
      new_mode});

  switch (new_mode) {
    case ZoomMode::kDefault: {
      content::NavigationEntry* entry =
          GetWebContents().GetController().GetLastCommittedEntry();
      if (entry) {
        GURL url = entry->GetURL();
        std::string host = HostZoomMap::GetHostOrSpec(url);
        if (host_zoom_map_->HasZoomLevel(url.scheme(), host)) {
          // The host's own level comes back.
          event_data_->new_zoom_level =
              host_zoom_map_->GetZoomLevelForHostAndScheme(url.scheme(), host);
          // This write lets the map's callback send the parked data with the host's level in it:
          // an isolated page at 1.0 whose host keeps 2.0 reports 1.0->2.0. The temporary level is
          // then cleared below, and the frame follows its host again.
          host_zoom_map_->SetTemporaryZoomLevel(id,
                                                event_data_->new_zoom_level);
        } else {
          // The level the page has now becomes its host's.
          host_zoom_map_->SetZoomLevelForHost(host, original_zoom_level);
        }
      }
      host_zoom_map_->ClearTemporaryZoomLevel(id);
      break;
    }
    case ZoomMode::kIsolated: {
      if (zoom_mode_ != ZoomMode::kDisabled) {
        // Pins the current level to this frame, so later changes to the host's level no longer
        // move the page.
        host_zoom_map_->SetTemporaryZoomLevel(id, original_zoom_level);
      } else {
        // After disabled the page already has a temporary level.
        NotifyObservers(*event_data_);
        event_data_.reset();
      }
      break;
    }
    case ZoomMode::kManual: {
      if (zoom_mode_ != ZoomMode::kDisabled) {
        // The page is drawn at the default level from here on, while its former level moves to
        // zoom_level_. A page at 1.0 still reports 1.0 but is no longer scaled by it.
        host_zoom_map_->SetTemporaryZoomLevel(
            id, host_zoom_map_->GetDefaultZoomLevel());
        zoom_level_ = original_zoom_level;
      } else {
        NotifyObservers(*event_data_);
        event_data_.reset();
      }
      break;
    }
    case ZoomMode::kDisabled: {
      event_data_->new_zoom_level = host_zoom_map_->GetDefaultZoomLevel();
      host_zoom_map_->SetTemporaryZoomLevel(id, event_data_->new_zoom_level);
      break;
    }
  }
  // What the map's updates above did not send is not sent later with an
  // unrelated update.
  event_data_.reset();
  // Set last, because the cases above compare against the mode being left.
  zoom_mode_ = new_mode;
}

void WebContentsZoomController::ResetZoomModeOnNavigationIfNeeded(
    const GURL& url) {
  // Disabled mode outlasts a navigation, and default mode has nothing to reset.
  if (zoom_mode_ != ZoomMode::kIsolated && zoom_mode_ != ZoomMode::kManual)
    return;
  zoom_level_ = host_zoom_map_->GetDefaultZoomLevel();
  // Asks the map and not GetZoomLevel, which in manual mode would return the zoom_level_ just
  // overwritten. It has to run before the temporary level is cleared, or the old level would be
  // lost.
  double old_zoom_level = HostZoomMap::GetZoomLevel(&GetWebContents());
  double new_zoom_level = host_zoom_map_->GetZoomLevelForHostAndScheme(
      url.scheme(), HostZoomMap::GetHostOrSpec(url));
  event_data_ = std::make_unique<ZoomChangedEventData>(ZoomChangedEventData{
      &GetWebContents(), old_zoom_level, new_zoom_level, false,
      ZoomMode::kDefault});
  // The pending data goes out with the update after the navigation.
  zoom_mode_ = ZoomMode::kDefault;
  host_zoom_map_->ClearTemporaryZoomLevel(MainFrameId());
}

void WebContentsZoomController::SetZoomFactorOnNavigationIfNeeded(
    const GURL& url) {
  if (HostZoomMap::ZoomValuesEqual(default_zoom_factor_, kPageZoomEpsilon))
    return;

  // A temporary level on the embedder comes before both the host's own level and the default
  // factor.
  if (embedder_zoom_controller_ &&
      embedder_zoom_controller_->UsesTemporaryZoomLevel()) {
    SetTemporaryZoomLevel(embedder_zoom_controller_->GetZoomLevel());
    return;
  }

  // A level the host has of its own beats the default factor, and the
  // default factor beats the stored default.
  double zoom_level = HostZoomMap::ZoomFactorToZoomLevel(default_zoom_factor_);
  std::string host = HostZoomMap::GetHostOrSpec(url);
  if (host_zoom_map_->HasZoomLevel(url.scheme(), host))
    zoom_level = host_zoom_map_->GetZoomLevelForHostAndScheme(url.scheme(), host);
  // In default mode SetZoomLevel stores the level for the host, so an equal one is not written.
  // With a factor of 2.0 and no host level, zoom_level is log(2)/log(1.2), about 3.802; once
  // stored, it counts as the host's own level on the next visit.
  if (!HostZoomMap::ZoomValuesEqual(zoom_level, GetZoomLevel()))
    SetZoomLevel(zoom_level);
}

void WebContentsZoomController::DidFinishNavigation(
    content::NavigationHandle* handle) {
  if (!handle->IsInPrimaryMainFrame() || !handle->HasCommitted()) return;
  // An error page keeps the zoom of the page it stands for (the zoom map
  // has nothing of its own for it).
  if (handle->GetNetErrorCode() == 0 && !handle->IsSameDocument()) {
    ResetZoomModeOnNavigationIfNeeded(handle->GetURL());
    SetZoomFactorOnNavigationIfNeeded(handle->GetURL());
  }
  // Also reached for error pages and same-document navigations, which keep mode and level. After a
  // mode reset it sends whatever is still parked.
  UpdateState(std::string());
}

void WebContentsZoomController::WebContentsDestroyed() {
  // Stops the map's callbacks before the observers are told. An observer that stays registered
  // after this is called again by the destructor.
  zoom_subscription_.Reset();
  for (Observer& observer : observers_)
    observer.OnZoomControllerDestroyed(this);
  embedder_zoom_controller_ = nullptr;
}

void WebContentsZoomController::OnZoomLevelChanged(
    const HostZoomMap::ZoomLevelChange& change) {
  UpdateState(change.host);
}

void WebContentsZoomController::UpdateState(const std::string& host) {
  if (!host.empty()) {
    std::string committed_host;
    // A change for another host is not this page's.
    if (!LastCommittedHost(&committed_host) || committed_host != host)
      return;
  }
  if (event_data_) {
    // Moved out before anyone is told, so an observer that changes the zoom from its callback can
    // park new data without this call discarding it.
    std::unique_ptr<ZoomChangedEventData> data = std::move(event_data_);
    NotifyObservers(*data);
  } else {
    // With nothing parked, the change came from elsewhere, for instance another page of the same
    // host. The former level is not known here, so old and new are both the current one.
    double level = GetZoomLevel();
    NotifyObservers(
        {&GetWebContents(), level, level, false, zoom_mode_});
  }
}

void WebContentsZoomController::NotifyObservers(
    const ZoomChangedEventData& data) {
  for (Observer& observer : observers_)
    observer.OnZoomChanged(data);
}

}  // namespace kestrune
