/*
 * Answers requests for extension resources in two stages. The factory first decides, from the
 * loaded extensions and the requesting document, whether the load may go ahead, and copies what it
 * needs of the extension. A task on the file loader's runner then picks the source: a generated
 * background page, a style sheet with its messages replaced, or the plain file. Generated text is
 * put into an in-memory file, so both kinds of content leave through the same file range call. The
 * navigation check at the end applies the same web accessible rule before a frame is taken to an
 * extension page.
 */
#include "shell/browser/extensions/extension_url_loader_factory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/logging.h"
#include "base/json/string_escape.h"
#include "base/strings/escape.h"
#include "base/strings/string_util.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "extensions/common/extension.h"
#include "extensions/common/message_bundle.h"
#include "net/base/net_errors.h"
#include "url/origin.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "shell/browser/pdf/pdf_viewer.h"

namespace kestrune {

namespace {

// Compared before the disk is touched, so the generated page wins over a file of the same name in
// the extension's root.
constexpr char kGeneratedBackgroundPage[] = "_generated_background_page.html";

// What a load needs to know of its extension, copied on the UI thread.
struct ResourceRequest {
  // Held by value, with no pointer to the extension: the load runs later on another task runner,
  // when the extension may already be unloaded.
  base::FilePath root;
  std::string relative_path;
  std::string extension_id;
  std::string default_locale;
  std::vector<std::string> background_scripts;
  std::string background_service_worker;
  bool background_service_worker_module = false;
};

// A file in memory that the file core serves like any other.
base::File FileWithContents(const std::string& contents) {
  // The file has no name on disk and its memory is released with the last descriptor. MFD_CLOEXEC
  // keeps the descriptor from programs started by exec.
  base::ScopedFD fd(memfd_create("extension-resource", MFD_CLOEXEC));
  if (!fd.is_valid()) return base::File();
  if (!base::WriteFileDescriptor(fd.get(), contents)) return base::File();
  // Writing leaves the offset at the end; without the rewind a sequential read would find nothing.
  lseek(fd.get(), 0, SEEK_SET);
  return base::File(std::move(fd));
}

// type_path is passed on as the path of the range, although the bytes come from contents and not
// from that file.
void ServeContents(network::mojom::URLRequestPtr request,
                   const base::FilePath& type_path,
                   const std::string& contents,
                   mojo::PendingReceiver<network::mojom::URLLoader> loader,
                   mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  content::FileRange range;
  range.file = FileWithContents(contents);
  if (!range.file.IsValid()) {
    content::CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  range.size = contents.size();
  range.path = type_path;
  content::ServeFileRange(std::move(request), std::move(range),
                          content::NewResponseHead(std::nullopt),
                          std::move(loader), std::move(client));
}

// Does blocking file work, so it must stay off the UI thread. Each branch hands the client on
// exactly once, either to an error or to the file serving code, and returns.
void StartLoad(ResourceRequest resource,
               network::mojom::URLRequestPtr request,
               mojo::PendingReceiver<network::mojom::URLLoader> loader,
               mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  if (resource.relative_path == kGeneratedBackgroundPage &&
      !resource.background_service_worker.empty()) {
    // The page that runs the extension's background service worker.
    std::string script_url;
    // Leading slashes are trimmed and one is put back, so "bg/sw.js" and "/bg/sw.js" both become
    // "/bg/sw.js". The last flag adds the quotes, which makes the result a complete string literal
    // for the script below.
    base::EscapeJSONString(
        "/" + std::string(base::TrimString(resource.background_service_worker,
                                           "/", base::TRIM_LEADING)),
        true, &script_url);
    // Scope "/" lets the worker cover the extension's whole origin. A failed registration is only
    // logged to the page's console.
    const std::string page =
        "<!DOCTYPE html>\n<script>navigator.serviceWorker.register(" +
        script_url + ", {scope: \"/\", type: \"" +
        (resource.background_service_worker_module ? "module" : "classic") +
        "\"}).catch((error) => console.error(error.message));</script>\n";
    ServeContents(std::move(request), base::FilePath(kGeneratedBackgroundPage),
                  page, std::move(loader), std::move(client));
    return;
  }
  // Reached only without a service worker, which takes precedence when an extension has both.
  if (resource.relative_path == kGeneratedBackgroundPage) {
    std::string page = "<!DOCTYPE html>\n<body>\n";
    for (const std::string& script : resource.background_scripts) {
      // Plain script elements run in document order, so the order of the list is kept. The name is
      // escaped because it sits inside a quoted attribute.
      page += "<script src=\"" + base::EscapeForHTML(script) + "\"></script>\n";
    }
    page += "</body>\n";
    ServeContents(std::move(request), base::FilePath(kGeneratedBackgroundPage),
                  page, std::move(loader), std::move(client));
    return;
  }
  const base::FilePath path = resource.root.Append(resource.relative_path);
  // The resource must lie inside the extension's directory, also after
  // symbolic links are followed.
  const base::FilePath real_root = base::MakeAbsoluteFilePath(resource.root);
  // Both sides are resolved before they are compared. With the root /ext, a link /ext/a.js to
  // /data/a.js resolves outside and is refused, and /ext2/a.js is no child of /ext since IsParent
  // compares whole components. A missing file fails in NormalizeFilePath, before real_path is
  // used.
  base::FilePath real_path;
  if (real_root.empty() || !base::NormalizeFilePath(path, &real_path) ||
      !(real_root == real_path || real_root.IsParent(real_path)) ||
      base::DirectoryExists(real_path)) {
    content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  if (base::EndsWith(resource.relative_path, ".css") &&
      !resource.default_locale.empty()) {
    // The sheet is read whole because replacing messages changes its length. The suffix test is
    // case sensitive, so "a.CSS" takes the plain file route below, as does any sheet of an
    // extension without a default locale.
    std::string css;
    if (!base::ReadFileToString(real_path, &css)) {
      content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
      return;
    }
    extensions::MessageMap messages;
    std::string error;
    extensions::LoadMessageBundle(resource.root, resource.default_locale,
                                  extensions::GetUILocale(), &messages, &error);
    // Adds to the same map as the bundle, so both kinds of message must be in place before
    // ReplaceMessages runs.
    extensions::AddPredefinedMessages(resource.extension_id,
                                      extensions::GetUILocale(), &messages);
    extensions::ReplaceMessages(messages, &css);
    ServeContents(std::move(request), real_path, css, std::move(loader),
                  std::move(client));
    return;
  }
  content::FileRange range;
  // Opens the resolved path, the one that was compared with the root, and not the path as
  // requested.
  range.file = base::File(real_path, base::File::FLAG_OPEN | base::File::FLAG_READ);
  if (!range.file.IsValid()) {
    content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  range.size = static_cast<uint64_t>(range.file.GetLength());
  range.path = real_path;
  content::ServeFileRange(std::move(request), std::move(range),
                          content::NewResponseHead(std::nullopt),
                          std::move(loader), std::move(client));
}

// Deletes itself once its last mojo connection is gone, so nobody else may own or delete it.
class ExtensionURLLoaderFactory : public content::SelfDeletingURLLoaderFactory {
 public:
  ExtensionURLLoaderFactory(content::BrowserContext* context,
                            GURL web_initiator, bool navigation)
      : context_(context),
        web_initiator_(std::move(web_initiator)),
        navigation_(navigation) {}

  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    const GURL url(request->url);
    // An empty or invalid initiator means the load is not made for a web page, and the web
    // accessible check is skipped.
    const bool restricted = web_initiator_.is_valid();
    // Comes before the lookup, as the viewer is served without an installed extension. A
    // subresource load from a web page does not qualify and falls through to the checks below.
    if (url.host() == kPdfViewerExtensionId && (!restricted || navigation_)) {
      ServePdfViewerRequest(std::move(request), std::move(loader),
                            std::move(client));
      return;
    }
    // The context is looked up again: it may have gone with its pages.
    KestruneExtensionSystem* system = nullptr;
    for (KestruneExtensionSystem* candidate : KestruneExtensionSystem::GetAll()) {
      if (candidate->browser_context() == context_) system = candidate;
    }
    const extensions::Extension* extension =
        system ? system->GetExtension(url.host()) : nullptr;
    // Drops the leading slash: "/img/a.png" becomes "img/a.png". The test for an empty path keeps
    // substr from starting past the end.
    const std::string path = url.path().substr(url.path().empty() ? 0 : 1);
    // A web page gets what the extension lists for it, and cannot tell an
    // extension that is not installed from a resource it may not load.
    if (restricted &&
        !(extension &&
          (url::Origin::Create(web_initiator_) == url::Origin::Create(url) ||
           extension->IsResourceWebAccessible(
               base::UnescapeURLComponent(path,
                                          base::UnescapeRule::PATH_SEPARATORS),
               web_initiator_)))) {
      content::CompleteWithError(std::move(client), net::ERR_BLOCKED_BY_CLIENT);
      return;
    }
    // Only unrestricted callers get here without an extension, so this different error tells a web
    // page nothing.
    if (!extension) {
      content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
      return;
    }
    ResourceRequest resource;
    resource.root = extension->path();
    // Unescaped with the same rule as in the access check, so the name that was allowed is the
    // name that is served: "img%2Fa.png" is "img/a.png" in both.
    resource.relative_path =
        base::UnescapeURLComponent(path, base::UnescapeRule::PATH_SEPARATORS);
    resource.extension_id = extension->id();
    resource.default_locale = extension->default_locale();
    resource.background_scripts = extension->background_scripts();
    resource.background_service_worker = extension->background_service_worker();
    resource.background_service_worker_module =
        extension->background_service_worker_is_module();
    if (resource.relative_path.empty()) {
      content::CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
      return;
    }
    // The task owns all it needs and does not refer to the factory, which may be gone when it
    // runs.
    content::GetFileLoaderTaskRunner()->PostTask(
        FROM_HERE, base::BindOnce(&StartLoad, std::move(resource),
                                  std::move(request), std::move(loader),
                                  std::move(client)));
  }

 private:
  // Only compared with the contexts of live systems and never dereferenced, since it may outlive
  // the context.
  content::BrowserContext* const context_;
  const GURL web_initiator_;
  const bool navigation_;
};

}  // namespace

// Other schemes are none of this check's business and pass at once.
bool MayNavigateToExtensionResource(content::BrowserContext* context,
                                    const url::Origin& initiator,
                                    const GURL& url) {
  if (!url.SchemeIs(extensions::kExtensionScheme) ||
      initiator.IsSameOriginWith(url::Origin::Create(url)) ||
      url.host() == kPdfViewerExtensionId)
    return true;
  const extensions::Extension* extension = nullptr;
  for (KestruneExtensionSystem* system : KestruneExtensionSystem::GetAll()) {
    if (system->browser_context() == context)
      extension = system->GetExtension(url.host());
  }
  const std::string path = url.path().substr(url.path().empty() ? 0 : 1);
  // An opaque initiator, such as a sandboxed frame, has no URL to match and is passed as an empty
  // one. Otherwise only the origin is given, without the path of the document.
  return extension &&
         extension->IsResourceWebAccessible(
             base::UnescapeURLComponent(path,
                                        base::UnescapeRule::PATH_SEPARATORS),
             initiator.opaque() ? GURL() : initiator.GetURL());
}

// The returned remote, with any clones made of it, keeps the factory alive.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateExtensionURLLoaderFactory(content::BrowserContext* context,
                                const GURL& web_initiator,
                                bool navigation) {
  return content::SelfDeletingURLLoaderFactory::Create<ExtensionURLLoaderFactory>(
      context, web_initiator, navigation);
}

}  // namespace kestrune
