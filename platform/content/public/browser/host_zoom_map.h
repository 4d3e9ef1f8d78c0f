#ifndef CONTENT_PUBLIC_BROWSER_HOST_ZOOM_MAP_H_
#define CONTENT_PUBLIC_BROWSER_HOST_ZOOM_MAP_H_

#include <map>
#include <memory>
#include <string>

#include "base/files/file_path.h"
#include "base/functional/callback_list.h"
#include "content/public/browser/global_routing_id.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class WebContents;
class ZoomLevelDelegate;

// How much the pages of one browser context are zoomed: a default level,
// levels per host, per scheme and host (these win over the host's), and
// temporary levels of single main frames (these win over everything and
// are never kept). Levels are logarithmic: factor = 1.2 ^ level. Every
// change is applied to the pages it concerns at once; levels that are not
// finite numbers are ignored (they could not be kept). UI thread only.
class HostZoomMap {
 public:
  enum ZoomLevelChangeMode {
    ZOOM_CHANGED_FOR_HOST,
    ZOOM_CHANGED_FOR_SCHEME_AND_HOST,
    ZOOM_CHANGED_TEMPORARY_ZOOM,
  };
  struct ZoomLevelChange {
    ZoomLevelChangeMode mode;
    std::string host;
    std::string scheme;
    double zoom_level;
  };
  using ZoomLevelChangedCallback =
      base::RepeatingCallback<void(const ZoomLevelChange&)>;

  // The map of pages made without a browser context, kept in memory.
  static HostZoomMap* GetDefault();
  // Forgets the default map (no page may use it any more).
  static void ResetDefaultForTesting();
  // The map of `context`, made on first use; the context's delegate then
  // loads what it keeps.
  static HostZoomMap* GetDefaultForBrowserContext(BrowserContext* context);
  // The map of `contents`' browser context.
  static HostZoomMap* GetForWebContents(WebContents* contents);
  // The level `contents` shows now.
  static double GetZoomLevel(WebContents* contents);

  // Levels of at most this difference are the same level.
  static bool ZoomValuesEqual(double a, double b);
  static double ZoomLevelToZoomFactor(double level);
  static double ZoomFactorToZoomLevel(double factor);
  // The key a page's per-host level is kept under: its URL's host, or the
  // whole URL when it has none (files).
  static std::string GetHostOrSpec(const GURL& url);

  HostZoomMap();
  HostZoomMap(const HostZoomMap&) = delete;
  HostZoomMap& operator=(const HostZoomMap&) = delete;
  ~HostZoomMap();

  bool HasZoomLevel(const std::string& scheme, const std::string& host) const;
  // The scheme-and-host level, else the host's, else the default.
  double GetZoomLevelForHostAndScheme(const std::string& scheme,
                                      const std::string& host) const;
  // A level equal to the default removes the host's own level.
  void SetZoomLevelForHost(const std::string& host, double level);
  void SetZoomLevelForHostAndScheme(const std::string& scheme,
                                    const std::string& host,
                                    double level);
  // Levels set per host (not per scheme and host).
  const std::map<std::string, double>& host_levels() const {
    return host_levels_;
  }

  bool UsesTemporaryZoomLevel(const GlobalRenderFrameHostId& frame) const;
  void SetTemporaryZoomLevel(const GlobalRenderFrameHostId& frame,
                             double level);
  void ClearTemporaryZoomLevel(const GlobalRenderFrameHostId& frame);
  // The frame is gone: its temporary level goes, without notice (nothing
  // happens before any page used the default map).
  static void FrameDeleted(const GlobalRenderFrameHostId& frame);

  double GetDefaultZoomLevel() const { return default_level_; }
  void SetDefaultZoomLevel(double level);

  // The level of `contents`' primary main frame: its temporary level, else
  // the level for its last committed URL.
  double GetZoomLevelForWebContents(WebContents* contents) const;

  [[nodiscard]] base::CallbackListSubscription AddZoomLevelChangedCallback(
      ZoomLevelChangedCallback callback);

  // Owns the embedder's delegate for this map (see
  // GetDefaultForBrowserContext) and lets it
  // load the kept levels.
  void SetZoomLevelDelegate(std::unique_ptr<ZoomLevelDelegate> delegate);
  ZoomLevelDelegate* zoom_level_delegate() const { return delegate_.get(); }

 private:
  void Changed(const ZoomLevelChange& change);
  void UpdatePages();

  double default_level_ = 0;
  std::map<std::string, double> host_levels_;
  // scheme -> host -> level.
  std::map<std::string, std::map<std::string, double>> scheme_host_levels_;
  std::map<GlobalRenderFrameHostId, double> temporary_levels_;
  base::RepeatingCallbackList<void(const ZoomLevelChange&)> callbacks_;
  // Destroyed before the levels, after it stopped listening.
  std::unique_ptr<ZoomLevelDelegate> delegate_;
};

// Keeps a partition's zoom levels beyond the run: the embedder makes one
// per context (BrowserContext::CreateZoomLevelDelegate); it loads
// the kept levels into the map and follows its changes.
class ZoomLevelDelegate {
 public:
  virtual ~ZoomLevelDelegate() = default;
  virtual void InitHostZoomMap(HostZoomMap* host_zoom_map) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_HOST_ZOOM_MAP_H_
