// WebContents methods that hand the page's things to the download manager.

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "content/public/browser/browser_context.h"
#include "content/public/browser/download_manager.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "base/strings/string_util.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "shell/browser/api/save_page_handler.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/promise.h"

namespace kestrune::api {

// Starts downloads of a URL for the page's main frame and saves the page to disk in a format named
// by script. A download's parameters are built first, then passed with the script arguments to the
// reader declared here, and a false result stops the request before it reaches the manager. Saving
// checks its arguments in order and throws for those of the wrong kind, while a path that is not
// absolute comes back as a rejected promise.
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

v8::Local<v8::Value> WebContents::SavePage(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  base::FilePath full_path;
  v8::Local<v8::Value> first;
  // A null path passes here but leaves full_path empty, which is not absolute, so it ends as a
  // rejected promise and not as a thrown error.
  if (!args->GetNext(&first) ||
      (!first->IsNull() && !gin::ConvertFromV8(isolate, first, &full_path))) {
    args->ThrowConversionError();
    return v8::Undefined(isolate);
  }
  std::string type_name;
  if (!args->GetNext(&type_name)) {
    args->ThrowConversionError();
    return v8::Undefined(isolate);
  }
  static const std::pair<const char*, content::WebContents::SavePageType>
      kTypes[] = {
          {"htmlcomplete", content::WebContents::SAVE_PAGE_TYPE_AS_COMPLETE_HTML},
          {"htmlonly", content::WebContents::SAVE_PAGE_TYPE_AS_ONLY_HTML},
          {"mhtml", content::WebContents::SAVE_PAGE_TYPE_AS_MHTML},
      };
  // Matching ignores case: "MHTML" becomes "mhtml" and picks the third entry.
  const std::string lower = base::ToLowerASCII(type_name);
  const auto* type = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [&](const auto& entry) {
                                    return lower == entry.first;
                                  });
  if (type == std::end(kTypes)) {
    args->ThrowConversionError();
    return v8::Undefined(isolate);
  }
  gin_helper::Promise<void> promise(isolate);
  // The handle is taken first because the promise is moved into the handler below.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  if (!full_path.IsAbsolute()) {
    promise.RejectWithErrorMessage("Path must be absolute");
    return handle;
  }
  (new SavePageHandler(web_contents(), std::move(promise)))
      ->Handle(full_path, type->second);
  return handle;
}

}  // namespace kestrune::api
