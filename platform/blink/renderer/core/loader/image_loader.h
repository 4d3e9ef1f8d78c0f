#ifndef BLINK_RENDERER_CORE_LOADER_IMAGE_LOADER_H_
#define BLINK_RENDERER_CORE_LOADER_IMAGE_LOADER_H_

// The images of a document's <img> elements. Setting src starts a fetch
// (in the document or not); a URL is fetched and decoded once per document
// and shared by every element showing it, with at most kMaxActiveFetches
// in flight. Once decoded the element has its CachedImage (what layout
// paints), naturalWidth/Height and complete, then load; a failed fetch or
// broken data gives error instead (complete, natural size 0). Each load
// holds the document's load event back until its event fired. decode()
// promises settle with the element's current image.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class Document;
class DocumentLoader;
class HTMLImageElement;
class ImageResourceContent;
class ScriptState;

class ImageLoader {
 public:
  static constexpr size_t kMaxActiveFetches = 16;

  explicit ImageLoader(DocumentLoader& loader);
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;
  ~ImageLoader();

  // The element's src changed.
  void UpdateFromElement(HTMLImageElement& image);
  // The viewport's width or the device pixel ratio changed: images whose
  // srcset or <picture> chooses among candidates choose again, and load
  // only when their choice differs.
  void EnvironmentChanged(Document& document);
  // decode(): settles `resolver` (of `state`'s context) when the element's
  // current image is decoded or known to be broken.
  void Decode(HTMLImageElement& image, ScriptState* state,
              v8::Local<v8::Promise::Resolver> resolver);
  // The decoded image of `url` in this document, if one is.
  ImageResourceContent* ImageForURL(const GURL& url) const;
  // Layout needs the image of `url` (a CSS background): fetched once like
  // an element's, without events. Decoded images relayout the frame.
  void FetchForLayout(const GURL& url);
  // Decodes `bytes` as the image of `url`, as if fetched (an image
  // document's body: it is not fetched again).
  void AddFetchedImage(const GURL& url, const FetchResult& result);
  // Loads (and their events) not finished yet.
  bool HasPendingLoads() const { return !elements_.empty(); }
  void Stop();

 private:
  struct Entry;
  struct ElementLoad;

  // The URL (resolved, empty when none) and density the image shows.
  std::pair<std::string, double> ChooseSource(HTMLImageElement& image);
  void StartFetch(const std::string& url);
  void PumpQueue();
  // Some element still shows the entry's URL.
  bool IsWanted(const Entry& entry) const;
  void OnFetched(const std::string& url, FetchResult result);
  void Finish(HTMLImageElement* image, uint64_t generation);
  void SettleDecodes(ElementLoad& load, bool ok);

  DocumentLoader& loader_;
  std::map<std::string, std::unique_ptr<Entry>> cache_;
  std::map<HTMLImageElement*, std::unique_ptr<ElementLoad>> elements_;
  std::deque<std::string> queued_;
  size_t active_fetches_ = 0;
  uint64_t next_generation_ = 1;
  bool stopped_ = false;
  base::WeakPtrFactory<ImageLoader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_IMAGE_LOADER_H_
