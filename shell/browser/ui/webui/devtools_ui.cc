/*
 * Answers requests for the DevTools front end from files on disk. The factory checks the URL's
 * host, has the path reduced to a relative file name, reads that file whole and sends it with a
 * MIME type picked from the URL's ending. HTML pages get one script tag added on the way. A
 * failure at any of these steps ends the request with a network error rather than an HTTP error
 * status.
 */
#include "shell/browser/ui/webui/devtools_ui.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/base_paths.h"
#include "base/strings/string_util.h"
#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "net/base/net_errors.h"
#include "shell/common/thread_restrictions.h"
#include "url/gurl.h"

namespace kestrune {

namespace {

constexpr char kBundledPrefix[] = "bundled/";
// The embedder's half of the front end's host object: the front end's
// pages load it before their own scripts.
constexpr char kCompatibilityScript[] =
    "<script src=\"devtools_compatibility.js\"></script>";

base::FilePath FrontEndDirectory() {
  base::FilePath exe_dir;
  base::PathService::Get(base::DIR_EXE, &exe_dir);
  return exe_dir.Append("resources").Append("devtools_frontend");
}

class Factory : public content::SelfDeletingURLLoaderFactory {
 public:
  // Nothing is bound to `loader`: the whole answer goes to `client`, either as an error or as one
  // head with its body.
  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id, uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    const GURL url(request->url);
    if (!url.is_valid() || url.host() != BundledDataSource::kSourceName) {
      content::CompleteWithError(std::move(client), net::ERR_INVALID_URL);
      return;
    }
    // A standard URL's path starts with a slash, which kBundledPrefix lacks: "/bundled/a.js"
    // becomes "bundled/a.js".
    std::string path = url.path();
    if (!path.empty() && path[0] == '/')
      path.erase(0, 1);
    std::optional<std::string> name =
        BundledDataSource::FrontEndFileForPath(path);
    // A path outside the prefix and a file that cannot be read both end in ERR_FILE_NOT_FOUND.
    std::optional<std::string> bytes =
        name ? BundledDataSource::GetFrontendResourceBytes(*name)
             : std::nullopt;
    if (!bytes) {
      content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
      return;
    }
    network::mojom::URLResponseHeadPtr head =
        content::NewResponseHead(std::nullopt);
    head->http_status_code = 200;
    head->mime_type = BundledDataSource::GetMimeType(url);
    // Taken after the script tag was added, so it matches the body sent, and before the bytes are
    // moved away below.
    head->content_length = static_cast<int64_t>(bytes->size());
    head->url_list = {request->url};
    content::SendResponseWithBody(std::move(client), std::move(head),
                                  std::move(*bytes));
  }
};

}  // namespace

// static
std::optional<std::string> BundledDataSource::FrontEndFileForPath(
    const std::string& path) {
  if (!base::StartsWith(path, kBundledPrefix,
                        base::CompareCase::INSENSITIVE_ASCII)) {
    return std::nullopt;
  }
  // Resolved as a relative reference against the scheme's root: no query,
  // no fragment, no dot segments.
  std::string rest = path.substr(sizeof(kBundledPrefix) - 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::vector<std::string> segments;
  size_t start = 0;
  // For "a/./b/../c.js" the segments grow to a, b, shrink to a at "..", and end as "a/c.js". The
  // bound includes rest.size(), so an empty rest still gives one pass and the name "".
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos)
      end = rest.size();
    const std::string segment = rest.substr(start, end - start);
    if (segment == "..") {
      // At the root there is nothing left to drop, so "../../a.js" becomes "a.js".
      if (!segments.empty())
        segments.pop_back();
    } else if (segment != "." && !(segment.empty() && end != rest.size())) {
      // An empty segment counts only at the end: "/a//b" gives "a/b", which keeps the name
      // relative, while "a/" keeps its slash.
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string name;
  for (const std::string& segment : segments)
    name += (name.empty() ? "" : "/") + segment;
  return name;
}

// static
std::string BundledDataSource::GetMimeType(const GURL& url) {
  // No ending here is the tail of another, so the order does not matter: "a.mjs" does not match
  // ".js", and "a.js.map" matches only ".map".
  static constexpr std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "application/javascript"},
      {".mjs", "application/javascript"},
      {".png", "image/png"},
      {".map", "application/json"},
      {".ts", "application/x-typescript"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".manifest", "text/cache-manifest"},
  };
  const std::string path = url.path();
  for (const auto& [ending, type] : kTypes) {
    if (base::EndsWith(path, ending, base::CompareCase::INSENSITIVE_ASCII))
      return type;
  }
  // Also the answer for a path without an ending.
  return "text/html";
}

// static
std::optional<std::string> BundledDataSource::GetFrontendResourceBytes(
    const std::string& name) {
  // The resolved name never climbs out of the front end's folder: dot
  // segments are gone after resolving against the scheme's root.
  if (name.empty() || name.find("..") != std::string::npos)
    return std::nullopt;
  std::string bytes;
  {
    // Reading the file blocks the calling thread; the permission for that ends with this block.
    ScopedAllowBlockingForKestrune allow_blocking;
    if (!base::ReadFileToString(FrontEndDirectory().Append(name), &bytes))
      return std::nullopt;
  }
  if (base::EndsWith(name, ".html", base::CompareCase::INSENSITIVE_ASCII)) {
    // The tag goes right after the first "<head>", which is 6 characters long, ahead of any script
    // in the head. The match is exact, so a page without that very text is served unchanged.
    const size_t head = bytes.find("<head>");
    if (head != std::string::npos)
      bytes.insert(head + 6, kCompatibilityScript);
  }
  return bytes;
}

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateDevToolsURLLoaderFactory() {
  return content::SelfDeletingURLLoaderFactory::Create<Factory>();
}

}  // namespace kestrune
