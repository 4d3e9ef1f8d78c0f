// WebContents methods that hand the page's things to the download manager.

#include <memory>
#include <utility>

#include "content/public/browser/browser_context.h"
#include "content/public/browser/download_manager.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/gin_helper/arguments.h"

namespace kestrune::api {

bool ReadDownloadURLHeaders(gin_helper::Arguments* args,
                            download::DownloadUrlParameters* params);

void WebContents::DownloadURL(const GURL& url, gin_helper::Arguments* args) {
  std::unique_ptr<download::DownloadUrlParameters> params =
      content::DownloadRequestUtils::CreateDownloadForWebContentsMainFrame(
          web_contents(), url);
  if (!ReadDownloadURLHeaders(args, params.get())) return;
  web_contents()->GetBrowserContext()->GetDownloadManager()->DownloadUrl(
      std::move(params));
}

}  // namespace kestrune::api
