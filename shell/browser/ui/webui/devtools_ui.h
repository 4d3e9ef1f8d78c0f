#ifndef SHELL_BROWSER_UI_WEBUI_DEVTOOLS_UI_H_
#define SHELL_BROWSER_UI_WEBUI_DEVTOOLS_UI_H_

#include <optional>
#include <string>

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

class GURL;

namespace kestrune {

// Serves the DevTools front end's files under "devtools://devtools/bundled/"
// from the front end shipped in the resources beside the executable.
class BundledDataSource {
 public:
  static constexpr char kSourceName[] = "devtools";

  // The front-end file a request path names ("bundled/..." only; query and
  // fragment dropped), or nothing for any other path.
  static std::optional<std::string> FrontEndFileForPath(
      const std::string& path);
  static std::string GetMimeType(const GURL& url);
  // The bytes of the front end's file `name`, or nothing when it has none.
  static std::optional<std::string> GetFrontendResourceBytes(
      const std::string& name);
};

// The loader factory of the "devtools" scheme.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateDevToolsURLLoaderFactory();

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_WEBUI_DEVTOOLS_UI_H_
