#ifndef BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
#define BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_

#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace blink {

class Document;
class HTMLScriptElement;
class LocalFrame;

// A subresource as the loader gets it: a net error (0 for none), its type
// and its bytes.
struct FetchedResource {
  int error = 0;
  std::string mime_type;
  std::string body;
};

// Where a document's subresources come from (the frame's URL loader
// factory, in a renderer).
class ResourceFetcher {
 public:
  using Callback = base::OnceCallback<void(FetchedResource resource)>;
  virtual ~ResourceFetcher() = default;
  // The callback runs later on this thread, never inside the call.
  virtual void Fetch(const GURL& url,
                     network::mojom::RequestDestination destination,
                     Callback callback) = 0;
  // Blocks until the whole resource is there (a script the parser waits
  // for); nothing else of the thread runs meanwhile.
  virtual FetchedResource FetchSynchronously(
      const GURL& url,
      network::mojom::RequestDestination destination) = 0;
};

// Told of a document's progress.
class DocumentLoaderClient {
 public:
  virtual ~DocumentLoaderClient() = default;
  // The new document and window are in place; its markup comes next.
  virtual void DidInstallDocument() {}
  // Parsed, deferred scripts run, DOMContentLoaded dispatched.
  virtual void DidFinishDocumentLoad() {}
  // Loaded: the load event dispatched at the window.
  virtual void DidFinishLoad() {}
};

// Loads one document into a frame: parses it in document order, running
// classic scripts where they stand (inline ones and, fetched while the
// parser waits, external ones), deferred scripts after parsing in their
// order and async ones as they arrive; then readystatechange to
// "interactive", DOMContentLoaded, the wait for what the load event waits
// for (async and deferred scripts, stylesheets, images, sub-frames), and
// readystatechange to "complete" and load. Scripts inserted later run when
// inserted (an external one once fetched). Script elements get load and
// error events. What a document fetched stays in its cache for the page's
// painter.
class DocumentLoader : public DocumentParserClient {
 public:
  DocumentLoader(LocalFrame* frame,
                 ResourceFetcher* fetcher,
                 DocumentLoaderClient* client);
  DocumentLoader(const DocumentLoader&) = delete;
  DocumentLoader& operator=(const DocumentLoader&) = delete;
  ~DocumentLoader() override;

  // `markup` as UTF-8.
  void Load(std::string_view markup, const GURL& url);

  // A script element put into the document by script.
  void ScriptInserted(HTMLScriptElement& script);
  // A sub-frame the load event waits for, until it has loaded (or failed,
  // or gone).
  void AddPendingSubFrame();
  void SubFrameDone();

  // A stylesheet or image the document fetched, by URL; null when not
  // (yet) there.
  const FetchedResource* CachedResource(const GURL& url) const;
  bool IsLoadComplete() const { return load_complete_; }

 private:
  struct PendingScript {
    scoped_refptr<HTMLScriptElement> element;
    std::optional<FetchedResource> resource;
  };

  // DocumentParserClient:
  void ScriptEnded(HTMLScriptElement& script) override;

  void Run(HTMLScriptElement& script, const std::string& source,
           const std::string& source_url);
  void RunFetched(HTMLScriptElement& script, const FetchedResource& resource);
  void FetchLater(scoped_refptr<HTMLScriptElement> script,
                  const GURL& url,
                  std::shared_ptr<PendingScript> entry);
  void FetchSubresources();
  void RunDeferredScripts();
  void MaybeFinishLoading();
  void FireEvent(HTMLScriptElement& script, const char* type);
  GURL ScriptURL(HTMLScriptElement& script) const;
  // The frame still shows the document this loader loads.
  bool IsCurrent() const;

  LocalFrame* const frame_;
  ResourceFetcher* const fetcher_;
  DocumentLoaderClient* const client_;
  scoped_refptr<Document> document_;
  bool parsing_ = false;
  // Parsed, and DOMContentLoaded not fired yet.
  bool parsed_ = false;
  bool dom_content_loaded_ = false;
  bool load_complete_ = false;
  // Things the load event waits for.
  int pending_ = 0;
  std::deque<std::shared_ptr<PendingScript>> deferred_;
  std::map<GURL, FetchedResource> cache_;

  base::WeakPtrFactory<DocumentLoader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
