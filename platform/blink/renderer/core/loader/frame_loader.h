#ifndef BLINK_RENDERER_CORE_LOADER_FRAME_LOADER_H_
#define BLINK_RENDERER_CORE_LOADER_FRAME_LOADER_H_

// How a frame gets its documents and takes leave of them.
//
// - Commit: the host fetched a navigation (URL, MIME type, charset) and
//   commits it with CommitNavigation; the body follows through the
//   returned DocumentLoader (AppendBody/FinishBody), or comes whole.
//   StartNavigation fetches the URL itself through the frame's
//   ResourceFetcher first (child frames, tests); about:blank is made here.
//   Each commit makes a new Document, window and DocumentLoader (see
//   document_loader.h for what the document then loads and fires).
// - Leaving: DispatchBeforeUnload (the host asks before it navigates or
//   closes: false means stay), DispatchUnload (pagehide, visibilitychange,
//   unload, child frames first), done by CommitNavigation for the old
//   document; the host calls it before closing a page. Navigations asked
//   for from unload handlers are ignored.
// - Visibility: SetPageHidden on the main frame; every frame's document
//   follows, with visibilitychange.

#include <memory>
#include <string>
#include <string_view>

#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/fileapi/public_url_manager.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"

namespace blink {

class DocumentParserClient;
class LocalFrame;

class FrameLoader : public FetchClient {
 public:
  explicit FrameLoader(LocalFrame& frame);
  FrameLoader(const FrameLoader&) = delete;
  FrameLoader& operator=(const FrameLoader&) = delete;
  ~FrameLoader() override;

  // A new document for `response` (HTML, text shown as text, or an image
  // shown alone); the old one is unloaded first. Null when the frame is
  // detached.
  DocumentLoader* CommitNavigation(const ResourceResponse& response);
  DocumentLoader* CommitNavigation(const ResourceResponse& response,
                                   std::string_view body);
  // Fetches `url` (destination document, or iframe in a child frame) and
  // commits what comes. A fetch that fails commits nothing: the client
  // hears DidFailLoad, and a child frame's owner still gets its load event.
  void StartNavigation(const GURL& url);
  // A child frame's srcdoc document (about:srcdoc, its parent's origin).
  void LoadSrcdoc(const std::string& markup);
  // The bare path of LocalFrame::LoadHTMLString: parsed at once, nothing
  // fetched, no scripts run but through `parser_client`.
  void LoadBare(std::string_view markup, const GURL& url,
                DocumentParserClient* parser_client);
  // A fresh about:blank document (the initial one of every frame).
  void LoadInitialEmptyDocument();

  DocumentLoader* GetDocumentLoader() const { return document_loader_.get(); }
  ResourceFetcher* Fetcher() const;

  // Whether leaving is all right: beforeunload at this frame and its
  // descendants (top first); when one asks to stay, the client decides.
  bool DispatchBeforeUnload(bool is_reload = false);
  // pagehide, visibilitychange (when visible) and unload, descendants
  // first; at most once per document.
  void DispatchUnload();

  void SetPageHidden(bool hidden);
  bool IsPageHidden() const;

  // A navigation the frame's document asked for (links, location): within
  // the document when only the fragment changes, in the frame for child
  // frames whose host left them to it, else the client's.
  void RequestNavigation(const GURL& url, bool replace);

  // Cancels the loads and takes child frames down (the frame goes).
  void Detach();

  // FetchClient, for StartNavigation.
  void DidReceiveResponse(const ResourceResponse& response) override;
  void DidReceiveData(std::string_view data) override;
  void DidFinishLoading(int net_error) override;

 private:
  DocumentLoader* InstallDocument(const GURL& url, DocumentLoader::Kind kind,
                                  const std::string& mime_type,
                                  const std::string& charset);
  void CancelNavigation();
  void NavigationFailed(int net_error);

  LocalFrame& frame_;
  std::unique_ptr<DocumentLoader> document_loader_;
  // The navigation StartNavigation is fetching, and the loader it
  // committed once the response came.
  std::unique_ptr<FetchHandle> navigation_;
  GURL navigation_url_;
  base::WeakPtr<DocumentLoader> navigation_loader_;
  // Moves with each navigation, so a queued step of an older one does
  // nothing.
  uint64_t navigation_id_ = 0;
  bool page_hidden_ = false;
  bool in_unload_ = false;
  bool detached_ = false;
  // Fetcher() hands this out over the host's fetcher.
  mutable BlobURLFetcher blob_fetcher_;
  base::WeakPtrFactory<FrameLoader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_FRAME_LOADER_H_
