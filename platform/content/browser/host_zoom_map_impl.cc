/*
 * Keeps zoom levels and pushes them to the open pages of the browser context they belong to. A
 * lookup goes from the narrowest setting to the widest: a frame's temporary level, then scheme and
 * host, then host alone, then the default. The setters for hosts and frames store a finite level
 * and hand over to Changed, which updates the pages before it tells the subscribers; a new default
 * updates the pages but notifies nobody. Maps enter a process-wide set when made and leave it when
 * destroyed, so that a deleted frame can be dropped from them all.
 */
#include "content/public/browser/host_zoom_map.h"

#include <cmath>
#include <set>
#include <utility>

#include "base/no_destructor.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/render_frame_host.h"

namespace content {

namespace {

// Levels are exponents of this base: level 0 is factor 1, level 1 is 1.2 and level 2 is 1.44.
constexpr double kZoomFactorIncrement = 1.2;
// A level turned into a factor and back can differ by rounding; a gap up to this size still counts
// as equal.
constexpr double kEpsilon = 0.001;

// Returned by reference so that GetDefault can fill the slot and the test reset can empty it.
HostZoomMap*& DefaultMap() {
  // Lives as long as the process: pages and their controllers may ask for
  // it until the very end.
  static HostZoomMap* map = nullptr;
  return map;
}

// Every live map, for the frames that go.
std::set<HostZoomMap*>& LiveMaps() {
  // The set itself is not destroyed at exit, so a map deleted late can still take itself out of
  // it.
  static base::NoDestructor<std::set<HostZoomMap*>> maps;
  return *maps;
}

}  // namespace

// static
HostZoomMap* HostZoomMap::GetDefault() {
  HostZoomMap*& map = DefaultMap();
  if (!map) map = new HostZoomMap();
  return map;
}

// static
void HostZoomMap::ResetDefaultForTesting() {
  delete DefaultMap();
  DefaultMap() = nullptr;
}

// static
HostZoomMap* HostZoomMap::GetDefaultForBrowserContext(BrowserContext* context) {
  if (!context) return GetDefault();
  if (!context->host_zoom_map_) {
    // Stored before the delegate is attached: a level set from InitHostZoomMap reaches
    // UpdatePages, which looks the map up again through this method and must find this one, not
    // make another.
    context->host_zoom_map_ = std::make_unique<HostZoomMap>();
    context->host_zoom_map_->SetZoomLevelDelegate(
        context->CreateZoomLevelDelegate(context->GetPath()));
  }
  return context->host_zoom_map_.get();
}

// static
HostZoomMap* HostZoomMap::GetForWebContents(WebContents* contents) {
  return GetDefaultForBrowserContext(contents->GetBrowserContext());
}

// static
double HostZoomMap::GetZoomLevel(WebContents* contents) {
  return GetForWebContents(contents)->GetZoomLevelForWebContents(contents);
}

// static
bool HostZoomMap::ZoomValuesEqual(double a, double b) {
  return std::fabs(a - b) <= kEpsilon;
}

// static
double HostZoomMap::ZoomLevelToZoomFactor(double level) {
  return std::pow(kZoomFactorIncrement, level);
}

// static
double HostZoomMap::ZoomFactorToZoomLevel(double factor) {
  // Factor 1.44 gives level 2. A factor of 0 gives minus infinity and a negative one NaN; the
  // setters drop both.
  return std::log(factor) / std::log(kZoomFactorIncrement);
}

// static
std::string HostZoomMap::GetHostOrSpec(const GURL& url) {
  // URLs without a host, such as most file URLs, are kept under their full text.
  return url.has_host() ? url.host() : url.spec();
}

HostZoomMap::HostZoomMap() {
  LiveMaps().insert(this);
}

HostZoomMap::~HostZoomMap() {
  // The delegate goes while the levels and the callback list still exist.
  delegate_.reset();
  LiveMaps().erase(this);
}

bool HostZoomMap::HasZoomLevel(const std::string& scheme,
                               const std::string& host) const {
  auto scheme_it = scheme_host_levels_.find(scheme);
  if (scheme_it != scheme_host_levels_.end() &&
      scheme_it->second.count(host)) {
    return true;
  }
  return host_levels_.count(host) > 0;
}

double HostZoomMap::GetZoomLevelForHostAndScheme(
    const std::string& scheme,
    const std::string& host) const {
  auto scheme_it = scheme_host_levels_.find(scheme);
  if (scheme_it != scheme_host_levels_.end()) {
    auto it = scheme_it->second.find(host);
    if (it != scheme_it->second.end()) return it->second;
  }
  auto it = host_levels_.find(host);
  return it != host_levels_.end() ? it->second : default_level_;
}

void HostZoomMap::SetZoomLevelForHost(const std::string& host, double level) {
  if (!std::isfinite(level)) return;
  // A level equal to the default is kept as no entry, so the host follows later changes of the
  // default.
  if (ZoomValuesEqual(level, default_level_))
    host_levels_.erase(host);
  else
    host_levels_[host] = level;
  Changed({ZOOM_CHANGED_FOR_HOST, host, std::string(), level});
}

void HostZoomMap::SetZoomLevelForHostAndScheme(const std::string& scheme,
                                               const std::string& host,
                                               double level) {
  if (!std::isfinite(level)) return;
  // Kept even when it equals the default, because it may have to hide a different level stored for
  // the host alone.
  scheme_host_levels_[scheme][host] = level;
  Changed({ZOOM_CHANGED_FOR_SCHEME_AND_HOST, host, scheme, level});
}

bool HostZoomMap::UsesTemporaryZoomLevel(
    const GlobalRenderFrameHostId& frame) const {
  return temporary_levels_.count(frame) > 0;
}

void HostZoomMap::SetTemporaryZoomLevel(const GlobalRenderFrameHostId& frame,
                                        double level) {
  if (!std::isfinite(level)) return;
  temporary_levels_[frame] = level;
  std::string host;
  // When the frame is gone, the change is announced with an empty host.
  if (RenderFrameHost* host_frame = RenderFrameHost::FromID(frame))
    host = GetHostOrSpec(host_frame->GetLastCommittedURL());
  Changed({ZOOM_CHANGED_TEMPORARY_ZOOM, host, std::string(), level});
}

void HostZoomMap::ClearTemporaryZoomLevel(
    const GlobalRenderFrameHostId& frame) {
  auto it = temporary_levels_.find(frame);
  if (it == temporary_levels_.end()) return;
  // Out before Changed runs, or a lookup made from there would still find the temporary level.
  temporary_levels_.erase(it);
  std::string host;
  double level = default_level_;
  if (RenderFrameHost* host_frame = RenderFrameHost::FromID(frame)) {
    const GURL& url = host_frame->GetLastCommittedURL();
    host = GetHostOrSpec(url);
    level = GetZoomLevelForHostAndScheme(url.scheme(), host);
  }
  Changed({ZOOM_CHANGED_TEMPORARY_ZOOM, host, std::string(), level});
}

// static
void HostZoomMap::FrameDeleted(const GlobalRenderFrameHostId& frame) {
  for (HostZoomMap* map : LiveMaps()) map->temporary_levels_.erase(frame);
}

void HostZoomMap::SetDefaultZoomLevel(double level) {
  if (!std::isfinite(level)) return;
  if (ZoomValuesEqual(level, default_level_)) return;
  default_level_ = level;
  // Pages without a level of their own follow it; nobody keeps it per host.
  UpdatePages();
}

double HostZoomMap::GetZoomLevelForWebContents(WebContents* contents) const {
  RenderFrameHost* frame = contents->GetPrimaryMainFrame();
  if (frame) {
    auto it = temporary_levels_.find(frame->GetGlobalId());
    if (it != temporary_levels_.end()) return it->second;
  }
  NavigationEntry* entry = contents->GetController().GetLastCommittedEntry();
  const GURL& url = entry ? entry->GetURL() : contents->GetLastCommittedURL();
  if (!url.is_valid()) return default_level_;
  return GetZoomLevelForHostAndScheme(url.scheme(), GetHostOrSpec(url));
}

base::CallbackListSubscription HostZoomMap::AddZoomLevelChangedCallback(
    ZoomLevelChangedCallback callback) {
  return callbacks_.Add(std::move(callback));
}

void HostZoomMap::SetZoomLevelDelegate(
    std::unique_ptr<ZoomLevelDelegate> delegate) {
  delegate_ = std::move(delegate);
  if (delegate_) delegate_->InitHostZoomMap(this);
}

void HostZoomMap::Changed(const ZoomLevelChange& change) {
  // The pages show the new level before anyone hears of it.
  UpdatePages();
  callbacks_.Notify(change);
}

void HostZoomMap::UpdatePages() {
  // Only this map's pages: another context's pages keep their levels.
  for (WebContents* contents : WebContents::GetAllWebContents()) {
    if (GetForWebContents(contents) == this)
      static_cast<WebContentsImpl*>(contents)->UpdateZoom();
  }
}

}  // namespace content
