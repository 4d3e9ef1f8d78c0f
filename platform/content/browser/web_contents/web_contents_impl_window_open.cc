// Pages that open pages: the browser's half of window.open, of links and
// forms that target a new window, and of the relation between an opener and
// the windows it opened (messages, closing, focus, navigation).
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/logging.h"
#include "base/strings/string_util.h"
#include "content/browser/loader/blob_navigation_loader_factory.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/web_contents_delegate.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

OpenURLParams::OpenURLParams() = default;
OpenURLParams::OpenURLParams(const OpenURLParams&) = default;
OpenURLParams& OpenURLParams::operator=(const OpenURLParams&) = default;
OpenURLParams::~OpenURLParams() = default;

NewWindowParams::NewWindowParams() = default;
NewWindowParams::NewWindowParams(const NewWindowParams&) = default;
NewWindowParams& NewWindowParams::operator=(const NewWindowParams&) = default;
NewWindowParams::~NewWindowParams() = default;

namespace {

// Longer features strings or names than any page writes are forgeries.
constexpr size_t kMaxFeaturesLength = 4096;
constexpr size_t kMaxFrameNameLength = 4096;
constexpr size_t kMaxPostBodyLength = 64 * 1024 * 1024;

bool IsWhiteSpaceOrSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '=' || c == ',';
}

// The bounds a features string asks for: `left`, `top`, `width` and
// `height` (and `screenX`, `screenY`, `innerWidth`, `innerHeight`), as the
// page's features tokenizer reads them; 0 for what it does not name.
gfx::Rect BoundsFromFeatures(std::string_view features) {
  int x = 0, y = 0, width = 0, height = 0;
  size_t i = 0;
  const size_t n = features.size();
  while (i < n) {
    while (i < n && IsWhiteSpaceOrSeparator(features[i])) ++i;
    size_t key_start = i;
    while (i < n && !IsWhiteSpaceOrSeparator(features[i])) ++i;
    std::string key = base::ToLowerASCII(features.substr(key_start, i - key_start));
    while (i < n && (features[i] == ' ' || features[i] == '\t')) ++i;
    std::string value;
    if (i < n && features[i] == '=') {
      ++i;
      while (i < n && (features[i] == ' ' || features[i] == '\t')) ++i;
      size_t value_start = i;
      while (i < n && !IsWhiteSpaceOrSeparator(features[i])) ++i;
      value = std::string(features.substr(value_start, i - value_start));
    }
    if (key.empty()) continue;
    // Numbers as the page's parser reads them: leading digits, else 0.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    const int clamped =
        static_cast<int>(std::clamp<long>(number, -100000, 100000));
    if (key == "left" || key == "screenx") x = clamped;
    else if (key == "top" || key == "screeny") y = clamped;
    else if (key == "width" || key == "innerwidth") width = std::max(0, clamped);
    else if (key == "height" || key == "innerheight") height = std::max(0, clamped);
  }
  return gfx::Rect(x, y, width, height);
}

// The referrer a new window's load carries: the opener's document without
// its fragment and credentials.
GURL ReferrerURL(const GURL& url) {
  if (!url.SchemeIsHTTPOrHTTPS()) return GURL();
  std::string spec = url.scheme() + "://" + url.host();
  if (url.has_port()) spec += ":" + url.port();
  spec += url.path();
  if (url.has_query()) spec += "?" + url.query();
  return GURL(spec);
}

bool KnownFormType(const std::string& type) {
  return type == "application/x-www-form-urlencoded" || type == "text/plain" ||
         (type.rfind("multipart/form-data; boundary=", 0) == 0 &&
          type.find_first_of("\r\n") == std::string::npos);
}

}  // namespace

// static
WebContentsImpl* WebContentsImpl::FromWindowId(int window_id) {
  if (window_id <= 0) return nullptr;
  for (WebContents* contents : WebContents::GetAllWebContents()) {
    auto* impl = static_cast<WebContentsImpl*>(contents);
    if (impl->window_id_ == window_id && !impl->being_destroyed_) return impl;
  }
  return nullptr;
}

RenderFrameHost* WebContentsImpl::GetOpener() {
  if (!opener_ || opener_->being_destroyed_) return nullptr;
  RenderFrameHost* frame = RenderFrameHost::FromID(opener_frame_);
  return frame && WebContents::FromRenderFrameHost(frame) == opener_.get()
             ? frame
             : nullptr;
}

int WebContentsImpl::opener_window_id() const {
  return opener_ && !opener_->being_destroyed_ ? opener_->window_id_ : 0;
}

WebContentsImpl* WebContentsImpl::ReachableWindow(RenderFrameHostImpl* sender,
                                                  int window_id) {
  WebContentsImpl* target = FromWindowId(window_id);
  if (!target || target == this) return nullptr;
  // A window this page opened (and kept a handle on), or its opener.
  if (target->opener_.get() == this) return target;
  if (opener_.get() == target) return target;
  return nullptr;
}

int WebContentsImpl::CreateNewWindow(RenderFrameHostImpl* opener,
                                     const mojom::CreateNewWindowParams& in,
                                     mojom::CreateFrameParamsPtr* opened_frame) {
  const int disposition = in.disposition;
  if (disposition < static_cast<int>(WindowOpenDisposition::NEW_FOREGROUND_TAB) ||
      disposition > static_cast<int>(WindowOpenDisposition::NEW_WINDOW) ||
      in.features.size() > kMaxFeaturesLength ||
      in.frame_name.size() > kMaxFrameNameLength ||
      in.body.size() > kMaxPostBodyLength) {
    mojo::ReportBadMessage("a window request no page makes");
    return 0;
  }
  // The renderer resolves the URL; an empty one is a blank window.
  const GURL target_url(in.url.empty() ? std::string("about:blank") : in.url);
  if (!target_url.is_valid() || target_url.SchemeIs("javascript")) {
    mojo::ReportBadMessage("a window request for no URL");
    return 0;
  }
  if (in.is_post &&
      (!target_url.SchemeIsHTTPOrHTTPS() || !KnownFormType(in.content_type))) {
    mojo::ReportBadMessage("a form submission no form makes");
    return 0;
  }
  if (in.blob_data && (in.is_post || !IsOwnBlobURL(opener->GetLastCommittedOrigin(), target_url) ||
                       in.blob_mime_type.find_first_of("\r\n") != std::string::npos)) {
    mojo::ReportBadMessage("a window request for a blob of another origin");
    return 0;
  }
  if (!opener->MayOpen(target_url)) return 0;
  // Navigates `page` to the request's URL, with the blob's bytes for one.
  auto navigate = [&in, &target_url](WebContentsImpl* page,
                                     GlobalRenderFrameHostId initiator) {
    if (in.blob_data) {
      page->controller().NavigateToBlobFromRenderer(
          target_url, false, initiator,
          std::string(in.blob_data->begin(), in.blob_data->end()),
          in.blob_mime_type);
    } else {
      page->controller().NavigateFromRenderer(target_url, false, initiator);
    }
  };
  base::WeakPtr<WebContentsImpl> self = GetWeakPtr();
  // The application's script runs below and may do anything, nested loops
  // included: the opener frame is looked up again after it (never used
  // once freed).
  const GlobalRenderFrameHostId opener_id = opener->GetGlobalId();
  auto opener_alive = [&]() {
    return self && RenderFrameHost::FromID(opener_id) == opener;
  };

  // A name this page opened a window under, while that window lives: the
  // request navigates it instead.
  const bool named = !in.frame_name.empty() &&
                     !base::EqualsCaseInsensitiveASCII(in.frame_name, "_blank");
  std::erase_if(opened_, [](const base::WeakPtr<WebContentsImpl>& page) {
    return !page || page->being_destroyed_;
  });
  if (named) {
    for (const base::WeakPtr<WebContentsImpl>& page : opened_) {
      if (page->opened_name_ != in.frame_name) continue;
      if (in.is_post) {
        page->controller().PostFromRenderer(
            target_url, std::string(in.body.begin(), in.body.end()),
            "Content-Type: " + in.content_type);
      } else {
        navigate(page.get(), opener->GetGlobalId());
      }
      return in.opener_suppressed || page->opener_.get() != this
                 ? 0
                 : page->window_id_;
    }
  }
  if (opened_.size() >= kMaxOpenedWindows) {
    LOG(WARNING) << "A page opened too many windows; not opening "
                 << target_url.possibly_invalid_spec();
    return 0;
  }

  NewWindowParams params;
  params.target_url = target_url;
  params.frame_name = named ? in.frame_name : std::string();
  params.raw_features = in.features;
  params.disposition = static_cast<WindowOpenDisposition>(disposition);
  if (!in.no_referrer) {
    params.referrer = Referrer(ReferrerURL(opener->GetLastCommittedURL()),
                               network::mojom::ReferrerPolicy::kDefault);
  }
  if (in.is_post) {
    params.body = base::MakeRefCounted<network::ResourceRequestBody>();
    params.body->AppendBytes(in.body);
    params.content_type = in.content_type;
  }
  params.user_gesture = in.user_gesture;
  params.opener_suppressed = in.opener_suppressed;
  params.bounds = BoundsFromFeatures(in.features);

  bool no_javascript_access = false;
  ContentBrowserClient* client = GetBrowserClient();
  if (!client ||
      !client->CanCreateWindow(
          opener, opener->GetLastCommittedURL(),
          root_->current_frame_host()->GetLastCommittedURL(),
          opener->GetLastCommittedOrigin(), target_url, params.referrer,
          params.frame_name, params.disposition, params.raw_features,
          params.body, params.user_gesture, params.opener_suppressed,
          &no_javascript_access) ||
      !opener_alive()) {
    return 0;
  }
  if (delegate_ &&
      delegate_->IsWebContentsCreationOverridden(opener, params)) {
    return 0;
  }
  if (!opener_alive() || !delegate_) return 0;

  CreateParams create;
  create.browser_context = browser_context_;
  auto child = std::make_unique<WebContentsImpl>(create);
  WebContentsImpl* raw = child.get();
  base::WeakPtr<WebContentsImpl> weak_child = raw->GetWeakPtr();
  raw->opened_name_ = params.frame_name;
  if (!params.opener_suppressed) {
    raw->opener_ = GetWeakPtr();
    raw->opener_frame_ = opener->GetGlobalId();
  }
  // Counted with noopener too: the limit is on what a page puts up.
  opened_.push_back(weak_child);
  delegate_->WebContentsCreatedWithFullParams(opener, params, raw);
  if (!opener_alive() || !delegate_ || !weak_child) return 0;
  // A window of the opener's own site that the opener may script runs in
  // the opener's renderer: the two reach each other's documents there.
  // The embedder may keep it apart (other preferences than the opener's).
  const bool share = !params.opener_suppressed && !no_javascript_access &&
                     MayShareRenderer(opener, target_url) &&
                     client->CanShareOpenerRenderer(this, raw);
  if (!opener_alive() || !weak_child) return 0;
  if (share) raw->UseSiteInstanceOf(opener);
  bool was_blocked = false;
  delegate_->AddNewContents(this, std::move(child), target_url,
                            params.disposition, params.bounds,
                            params.user_gesture, &was_blocked);
  if (was_blocked || !weak_child || weak_child->being_destroyed_) return 0;
  if (!opener_alive()) return 0;

  // The shared window's frame is made before its first navigation, which
  // may commit at once (about:blank) and must find it there.
  mojom::CreateFrameParamsPtr made;
  RenderFrameHostImpl* child_frame = raw->root_->current_frame_host();
  if (share && child_frame->site_instance() == opener->site_instance()) {
    made = child_frame->CreateRenderFrameForOpener(
        raw->GetOrCreateWebPreferences());
  }
  const GlobalRenderFrameHostId child_frame_id = child_frame->GetGlobalId();

  if (in.is_post) {
    raw->controller().PostFromRenderer(
        target_url, std::string(in.body.begin(), in.body.end()),
        "Content-Type: " + in.content_type);
  } else {
    navigate(raw, opener_id);
  }
  const bool answered = self && opener_alive() && weak_child &&
                        !weak_child->being_destroyed_;
  if (made && !answered) {
    // The script that ran meanwhile closed the opener: its renderer still
    // gets the frame the browser's end waits on, unless that went too.
    auto* frame = static_cast<RenderFrameHostImpl*>(
        RenderFrameHost::FromID(child_frame_id));
    if (frame && frame->process()->IsInitializedAndNotDead())
      frame->process()->GetRendererInterface()->CreateFrame(std::move(made));
    made.reset();
  }
  if (!answered || params.opener_suppressed || no_javascript_access) return 0;
  *opened_frame = std::move(made);
  return raw->window_id_;
}

bool WebContentsImpl::MayShareRenderer(RenderFrameHostImpl* opener,
                                       const GURL& target_url) const {
  SiteInstanceImpl* site_instance = opener->site_instance();
  // Only a renderer of this page's own browser context, alive, and a site
  // it was given.
  if (!site_instance->HasSite() ||
      site_instance->GetBrowserContext() != browser_context_ ||
      !opener->IsRenderFrameLive() ||
      !site_instance->process()->IsInitializedAndNotDead()) {
    return false;
  }
  // The opener's own document is of that site (a sub-frame of another site
  // in the page's process is not), with an origin pages can share.
  if (opener->GetLastCommittedOrigin().opaque() ||
      SiteInstance::GetSiteForURL(opener->GetLastCommittedURL()) !=
          site_instance->GetSiteURL()) {
    return false;
  }
  // A blank window is its opener's origin. Any other must be of that
  // origin too: the opener's handle is the window of the new page's first
  // document only while the two are of one origin (another origin's
  // document gets a window of its own, which the handle would not follow).
  if (target_url.spec() == "about:blank") return true;
  return url::Origin::Create(target_url).IsSameOriginWith(
      opener->GetLastCommittedOrigin());
}

void WebContentsImpl::UseSiteInstanceOf(RenderFrameHostImpl* opener) {
  // The main frame made with this page never reached a renderer: its
  // process (never launched) goes with it.
  scoped_refptr<SiteInstanceImpl> site_instance(opener->site_instance());
  const int routing_id = site_instance->process()->GetNextRoutingID();
  root_->SetCurrentFrameHost(std::make_unique<RenderFrameHostImpl>(
      root_.get(), std::move(site_instance), routing_id));
}

void WebContentsImpl::PostMessageToWindow(RenderFrameHostImpl* sender,
                                          int window_id,
                                          std::vector<uint8_t> data,
                                          const std::string& target_origin) {
  WebContentsImpl* target = ReachableWindow(sender, window_id);
  if (!target) return;
  // To the opener: the frame whose script opened this page, while it is
  // there; to an opened page: its main frame.
  RenderFrameHostImpl* frame = nullptr;
  if (target == opener_.get()) {
    frame = static_cast<RenderFrameHostImpl*>(GetOpener());
  }
  if (!frame) frame = target->root_->current_frame_host();
  const url::Origin& origin = sender->GetLastCommittedOrigin();
  frame->SendWindowMessage(window_id_, std::move(data),
                           origin.opaque() ? std::string("null")
                                           : origin.Serialize(),
                           target_origin);
}

void WebContentsImpl::CloseWindow(RenderFrameHostImpl* sender, int window_id) {
  // Scripts may close the windows they opened, not their opener.
  WebContentsImpl* target = ReachableWindow(sender, window_id);
  if (!target || target->opener_.get() != this || target->closed_by_page_)
    return;
  target->closed_by_page_ = true;
  target->ClosePage();
}

void WebContentsImpl::FocusWindow(RenderFrameHostImpl* sender, int window_id) {
  WebContentsImpl* target = ReachableWindow(sender, window_id);
  if (target && target->delegate_) target->delegate_->ActivateContents(target);
}

void WebContentsImpl::NavigateWindow(RenderFrameHostImpl* sender,
                                     int window_id,
                                     const std::string& url) {
  WebContentsImpl* target = ReachableWindow(sender, window_id);
  const GURL target_url(url);
  if (!target || !target_url.is_valid() ||
      target_url.SchemeIs("javascript") || !sender->MayOpen(target_url)) {
    return;
  }
  target->controller().NavigateFromRenderer(target_url, false,
                                            sender->GetGlobalId());
}

void WebContentsImpl::OpenURL(RenderFrameHostImpl* sender,
                              const std::string& url,
                              int disposition) {
  const GURL target_url(url);
  if ((disposition != static_cast<int>(WindowOpenDisposition::NEW_BACKGROUND_TAB) &&
       disposition != static_cast<int>(WindowOpenDisposition::NEW_WINDOW)) ||
      !target_url.is_valid() || target_url.SchemeIs("javascript")) {
    mojo::ReportBadMessage("a link no page has");
    return;
  }
  if (!sender->MayOpen(target_url) || !delegate_) return;
  OpenURLParams params;
  params.url = target_url;
  params.referrer = Referrer(ReferrerURL(sender->GetLastCommittedURL()),
                             network::mojom::ReferrerPolicy::kDefault);
  params.disposition = static_cast<WindowOpenDisposition>(disposition);
  params.user_gesture = true;
  delegate_->OpenURLFromTab(this, params);
}

void WebContentsImpl::NotifyRelatedWindowsOfClose() {
  if (RenderFrameHostImpl* frame =
          static_cast<RenderFrameHostImpl*>(GetOpener())) {
    frame->SendRemoteWindowClosed(window_id_);
  }
  for (const base::WeakPtr<WebContentsImpl>& page : opened_) {
    if (!page || page->being_destroyed_ || page->opener_.get() != this)
      continue;
    page->root_->current_frame_host()->SendRemoteWindowClosed(window_id_);
  }
}

}  // namespace content
