/*
 * Swaps the browser pointer inside the process's ContentClient and restores it on destruction, so
 * nested instances must end in reverse order.
 */
#include "content/test_support/scoped_content_browser_client.h"

#include "content/public/common/content_client.h"

namespace content {

ScopedContentBrowserClient::ScopedContentBrowserClient(
    ContentBrowserClient* browser) {
  client_ = GetContentClient();
  if (!client_) {
    own_client_ = std::make_unique<ContentClient>();
    client_ = own_client_.get();
    SetContentClient(client_);
  }
  previous_ = client_->browser_;
  client_->browser_ = browser;
}

ScopedContentBrowserClient::~ScopedContentBrowserClient() {
  client_->browser_ = previous_;
  // Unregisters the client made here before own_client_ frees it.
  if (own_client_)
    SetContentClient(nullptr);
}

}  // namespace content
