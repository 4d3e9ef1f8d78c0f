#ifndef SHELL_BROWSER_WEB_CONTENTS_ZOOM_CONTROLLER_H_
#define SHELL_BROWSER_WEB_CONTENTS_ZOOM_CONTROLLER_H_

#include <memory>

#include "base/functional/callback_list.h"
#include "base/observer_list.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/web_contents_observer.h"
#include "content/public/browser/web_contents_user_data.h"

class GURL;

namespace kestrune {

// How much one page is zoomed: its zoom mode, the levels it sets in its
// partition's zoom map (per host, or temporarily for its main frame), the
// default zoom factor the application gave it, and who hears of changes.
class WebContentsZoomController
    : public content::WebContentsObserver,
      public content::WebContentsUserData<WebContentsZoomController> {
 public:
  enum class ZoomMode {
    // Levels are per host and kept.
    kDefault = 0,
    // Levels are this page's own and not kept.
    kIsolated = 1,
    // The level is only stored and told; the page is not rescaled.
    kManual = 2,
    // The page stays at the default level.
    kDisabled = 3,
  };

  struct ZoomChangedEventData {
    content::WebContents* web_contents;
    double old_zoom_level;
    double new_zoom_level;
    bool temporary;
    ZoomMode zoom_mode;
  };

  class Observer : public base::CheckedObserver {
   public:
    virtual void OnZoomControllerDestroyed(
        WebContentsZoomController* zoom_controller) {}
    virtual void OnZoomChanged(const ZoomChangedEventData& data) {}
  };

  // The page's controller, made on first call.
  static WebContentsZoomController* GetOrCreate(content::WebContents* contents);

  WebContentsZoomController(const WebContentsZoomController&) = delete;
  WebContentsZoomController& operator=(const WebContentsZoomController&) =
      delete;
  ~WebContentsZoomController() override;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  double GetZoomLevel() const;
  // False when the page may not zoom now (disabled, no live renderer, or
  // nothing committed to zoom per host) or `level` is not a finite number;
  // nothing changes then.
  bool SetZoomLevel(double level);
  void SetTemporaryZoomLevel(double level);
  bool UsesTemporaryZoomLevel() const;

  ZoomMode zoom_mode() const { return zoom_mode_; }
  void SetZoomMode(ZoomMode mode);

  // 0.001 means not set.
  void SetDefaultZoomFactor(double factor) { default_zoom_factor_ = factor; }
  double GetDefaultZoomFactor() const { return default_zoom_factor_; }

  void SetEmbedderZoomController(WebContentsZoomController* controller) {
    embedder_zoom_controller_ = controller;
  }

  // content::WebContentsObserver:
  void DidFinishNavigation(content::NavigationHandle* handle) override;
  void WebContentsDestroyed() override;

 private:
  friend class content::WebContentsUserData<WebContentsZoomController>;
  static constexpr double kPageZoomEpsilon = 0.001;

  explicit WebContentsZoomController(content::WebContents* contents);

  void OnZoomLevelChanged(const content::HostZoomMap::ZoomLevelChange& change);
  // Tells the observers what changed for `host` (empty: for the page).
  void UpdateState(const std::string& host);
  void ResetZoomModeOnNavigationIfNeeded(const GURL& url);
  void SetZoomFactorOnNavigationIfNeeded(const GURL& url);
  void NotifyObservers(const ZoomChangedEventData& data);
  content::GlobalRenderFrameHostId MainFrameId() const;
  // The host of the last committed entry, or nothing without one.
  bool LastCommittedHost(std::string* host) const;

  ZoomMode zoom_mode_ = ZoomMode::kDefault;
  double zoom_level_;
  double default_zoom_factor_ = kPageZoomEpsilon;
  std::unique_ptr<ZoomChangedEventData> event_data_;
  WebContentsZoomController* embedder_zoom_controller_ = nullptr;
  base::ObserverList<Observer> observers_;
  content::HostZoomMap* host_zoom_map_;
  base::CallbackListSubscription zoom_subscription_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WEB_CONTENTS_ZOOM_CONTROLLER_H_
