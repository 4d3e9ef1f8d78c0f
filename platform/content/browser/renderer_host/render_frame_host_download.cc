// A frame's links that ask for their target to be saved.

#include <memory>
#include <string>

#include "content/browser/download/download_manager_impl.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/browser_context.h"
#include "url/gurl.h"

namespace content {

void RenderFrameHostImpl::DownloadURL(
    const std::string& url,
    const std::string& suggested_name,
    const std::optional<std::vector<uint8_t>>& data,
    const std::string& mime_type) {
  const GURL target(url);
  BrowserContext* context = web_contents()->GetBrowserContext();
  if (!context || !target.is_valid()) return;
  // What a page may have saved: the web's files, its own data, and its
  // blobs with their bytes. Never local files (the page would copy what
  // the user never showed it).
  const bool blob = target.SchemeIs("blob");
  if (!(target.SchemeIsHTTPOrHTTPS() || target.SchemeIs("data") || blob) ||
      blob != data.has_value()) {
    return;
  }
  auto params = std::make_unique<download::DownloadUrlParameters>(target);
  params->set_frame_tree_node_id(frame_tree_node_->frame_tree_node_id());
  params->set_suggested_name(suggested_name);
  if (last_committed_url_.SchemeIsHTTPOrHTTPS())
    params->set_referrer(last_committed_url_);
  if (data)
    params->set_body(std::string(data->begin(), data->end()), mime_type);
  context->GetDownloadManager()->DownloadUrl(std::move(params));
}

void RenderFrameHostImpl::SerializeDocument(
    mojom::SaveForm form,
    const std::string& resource_folder,
    mojom::Frame::SerializeDocumentCallback callback) {
  if (!frame_.is_bound()) {
    std::move(callback).Run(std::string(), {});
    return;
  }
  frame_->SerializeDocument(form, resource_folder, std::move(callback));
}

}  // namespace content
