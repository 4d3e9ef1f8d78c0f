/*
 * Loads images for elements and for layout through one cache keyed by resolved URL. A new source
 * goes from UpdateFromElement into the queue, PumpQueue starts fetches while slots are free,
 * OnFetched decodes and hands the image to those waiting, and Finish fires the event and settles
 * decode() promises. A cache entry stays once done, while an element's load lasts until its event;
 * a generation number ties the two, so a waiter whose element has moved on is skipped. Events run
 * script that can change sources or end the loader, so state is settled before them and a weak
 * pointer checked after.
 */
#include "blink/renderer/core/loader/image_loader.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/image_source_selection.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "net/base/net_errors.h"

namespace blink {

// One URL's fetch and result. A done entry stays in the cache, failures included, so the URL is
// not tried again; an entry is erased only if nobody wants it when its turn in the queue comes.
struct ImageLoader::Entry {
  enum class State { kQueued, kLoading, kDone };
  GURL url;
  State state = State::kQueued;
  // Wanted by layout itself, whatever the elements show.
  bool for_layout = false;
  // Null once done: the image could not be fetched or decoded.
  scoped_refptr<ImageResourceContent> image;
  std::unique_ptr<BufferedResourceLoader> fetch;
  // Elements to tell, with the generation each had when it asked. The pointers hold no reference:
  // find them in elements_ and compare generations before touching the element.
  std::vector<std::pair<HTMLImageElement*, uint64_t>> waiting;
};

struct ImageLoader::ElementLoad {
  struct DecodeRequest {
    ScriptState* state;
    v8::Global<v8::Promise::Resolver> resolver;
  };
  // Held until the element's event fired.
  scoped_refptr<HTMLImageElement> element;
  // Unique within the loader, so a late result for an earlier source does not match, nor one for a
  // dead element whose address was used again.
  uint64_t generation = 0;
  // Empty when the src was empty or broken.
  std::string url;
  std::vector<DecodeRequest> decodes;
};

namespace {

v8::Local<v8::Value> DecodeError(v8::Isolate* isolate) {
  return bindings::CreateDOMException(isolate, DOMExceptionCode::kEncodingError,
                                      "The source image cannot be decoded.");
}

// A promise whose context is no longer valid stays unsettled.
void Settle(ScriptState* state, v8::Global<v8::Promise::Resolver>& global,
            bool ok) {
  if (!state || !state->ContextIsValid())
    return;
  v8::Isolate* isolate = state->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = state->context();
  RunInContext(context, [&] {
    v8::Local<v8::Promise::Resolver> resolver = global.Get(isolate);
    if (ok)
      resolver->Resolve(context, v8::Undefined(isolate)).Check();
    else
      resolver->Reject(context, DecodeError(isolate)).Check();
  });
}

}  // namespace

ImageLoader::ImageLoader(DocumentLoader& loader) : loader_(loader) {}

ImageLoader::~ImageLoader() {
  Stop();
}

// No source and a URL that does not parse both come back as an empty string, so callers have one
// case to handle.
std::pair<std::string, double> ImageLoader::ChooseSource(
    HTMLImageElement& image) {
  ImageSelectionContext context;
  // Only a choice asks for the viewport (a layout query): a plain src does
  // not make each image appended lay the page out.
  DocumentLayout* layout =
      image.ChoosesAmongCandidates() ? image.GetDocument().Layout() : nullptr;
  if (layout) {
    ViewportMetrics viewport = layout->Viewport();
    context.viewport_width = viewport.width;
    context.device_pixel_ratio = viewport.device_pixel_ratio;
    context.matches_media = [layout](const std::string& media) {
      return layout->MatchMedia(media);
    };
  }
  ImageCandidate chosen = SelectImageSource(image, context);
  GURL url = chosen.url.empty() ? GURL()
                                : image.GetDocument().CompleteURL(chosen.url);
  return {url.is_valid() ? url.spec() : std::string(), chosen.density};
}

// Collects the images before updating any: an update rejects promises and may complete the
// document, and the tree walk must not depend on what that sets off.
void ImageLoader::EnvironmentChanged(Document& document) {
  std::vector<scoped_refptr<HTMLImageElement>> images;
  for (Node* n = &document; n; n = n->NextInPreOrder(&document)) {
    if (!n->IsElementNode() || !static_cast<Element*>(n)->HasTagName("img"))
      continue;
    auto* image = static_cast<HTMLImageElement*>(n);
    if (image->ChoosesAmongCandidates()) images.emplace_back(image);
  }
  for (const auto& image : images) {
    auto [url, density] = ChooseSource(*image);
    if (url != image->currentSrc() || density != image->current_density())
      UpdateFromElement(*image);
  }
}

// Four outcomes follow: no source attribute (complete, no event), an unusable URL (complete, error
// from a task), a URL already done (result at once, event from a task) and one still to come
// (OnFetched completes it). A fetch already started for the old source runs on.
void ImageLoader::UpdateFromElement(HTMLImageElement& image) {
  if (stopped_)
    return;
  // A new source ends the old request: its event never comes and its
  // decode() promises are rejected.
  auto old = elements_.find(&image);
  if (old != elements_.end()) {
    std::unique_ptr<ElementLoad> previous = std::move(old->second);
    elements_.erase(old);
    SettleDecodes(*previous, false);
  }
  image.SetCachedImage(nullptr);
  image.SetNaturalSize(0, 0);
  if (!image.FastHasAttribute("src") && !image.FastHasAttribute("srcset")) {
    image.SetCurrentSource(std::string(), 1);
    image.SetComplete(true);
    // The load dropped above may have been the last one holding back the document's load event,
    // and no Finish will come to check.
    loader_.CheckCompleted();
    return;
  }
  auto [chosen, density] = ChooseSource(image);
  GURL url = chosen.empty() ? GURL() : GURL(chosen);
  image.SetCurrentSource(chosen, density);
  auto load = std::make_unique<ElementLoad>();
  load->element = &image;
  load->generation = next_generation_++;
  uint64_t generation = load->generation;
  elements_[&image] = std::move(load);
  // The weak pointer drops the task once the loader stops, and the generation drops it when the
  // source changes before it runs.
  auto finish_from_task = [&] {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&ImageLoader::Finish,
                                  weak_factory_.GetWeakPtr(), &image,
                                  generation));
  };
  if (!url.is_valid()) {
    image.SetComplete(true);
    finish_from_task();
    return;
  }
  elements_[&image]->url = url.spec();
  std::unique_ptr<Entry>& entry = cache_[url.spec()];
  if (entry && entry->state == Entry::State::kDone) {
    // Known images are there at once; their event still comes from a task.
    if (entry->image) {
      image.SetCachedImage(entry->image);
      image.SetNaturalSize(entry->image->width(), entry->image->height());
    }
    image.SetComplete(true);
    finish_from_task();
    return;
  }
  image.SetComplete(false);
  if (!entry) {
    entry = std::make_unique<Entry>();
    entry->url = url;
    queued_.push_back(url.spec());
  }
  // Has to come before PumpQueue, which erases a queued entry that has nobody waiting.
  entry->waiting.push_back({&image, generation});
  PumpQueue();
}

// Starts fetches in the order asked. With 16 under way, a loop setting one src from 16.png to
// 9999.png leaves 9,984 entries here; when a slot frees, 9,983 are erased and 9999.png is fetched.
void ImageLoader::PumpQueue() {
  while (!stopped_ && active_fetches_ < kMaxActiveFetches && !queued_.empty()) {
    std::string url = std::move(queued_.front());
    queued_.pop_front();
    auto it = cache_.find(url);
    if (it == cache_.end())
      continue;
    // Every element that asked has another source by now: not fetched (a
    // script changing a src in a loop asks for one image, not thousands).
    if (!IsWanted(*it->second)) {
      // A later ask for this URL then queues it afresh instead of waiting on an entry that has
      // left the queue.
      cache_.erase(it);
      continue;
    }
    StartFetch(url);
  }
}

bool ImageLoader::IsWanted(const Entry& entry) const {
  if (entry.for_layout)
    return true;
  for (const auto& [image, generation] : entry.waiting) {
    auto it = elements_.find(image);
    if (it != elements_.end() && it->second->generation == generation)
      return true;
  }
  return false;
}

void ImageLoader::StartFetch(const std::string& url) {
  Entry& entry = *cache_[url];
  entry.state = Entry::State::kLoading;
  entry.fetch = std::make_unique<BufferedResourceLoader>();
  ++active_fetches_;
  entry.fetch->Start(loader_.Fetcher(),
                     loader_.MakeRequest(entry.url, RequestDestination::kImage),
                     base::BindOnce(&ImageLoader::OnFetched,
                                    base::Unretained(this), url));
}

void ImageLoader::AddFetchedImage(const GURL& url, const FetchResult& result) {
  std::unique_ptr<Entry>& entry = cache_[url.spec()];
  if (entry)
    return;
  entry = std::make_unique<Entry>();
  entry->url = url;
  // OnFetched counts down. Without this step the unsigned count would wrap around to a huge value
  // and PumpQueue would start nothing more.
  ++active_fetches_;
  OnFetched(url.spec(), result);
}

void ImageLoader::OnFetched(const std::string& url, FetchResult result) {
  --active_fetches_;
  // The reference holds through the handlers run below as long as the loader lives: PumpQueue
  // erases only entries it takes from the queue, and this one is not in it.
  Entry& entry = *cache_[url];
  entry.fetch.reset();
  // Set before any event, so a handler that puts the same URL on another image finds the result
  // here.
  entry.state = Entry::State::kDone;
  if (result.net_error != net::OK) {
    loader_.ReportLoadFailure(entry.url, result.net_error);
  } else {
    std::string error;
    entry.image = ImageResourceContent::Decode(
        result.body, result.response.mime_type, entry.url, &error);
    if (entry.image) {
      if (LocalFrameView* view = loader_.frame().View())
        view->ImagesChanged();
    } else {
      loader_.AddConsoleError("Image from '" + entry.url.spec() +
                                  "' could not be decoded: " + error + ".",
                              entry.url.spec());
    }
  }
  std::vector<std::pair<HTMLImageElement*, uint64_t>> waiting =
      std::move(entry.waiting);
  entry.waiting.clear();
  base::WeakPtr<ImageLoader> self = weak_factory_.GetWeakPtr();
  for (const auto& [image, generation] : waiting) {
    // Looked up afresh each time, because an earlier waiter's handler may have given this element
    // another source.
    auto it = elements_.find(image);
    if (it == elements_.end() || it->second->generation != generation)
      continue;
    if (entry.image) {
      image->SetCachedImage(entry.image);
      image->SetNaturalSize(entry.image->width(), entry.image->height());
    }
    image->SetComplete(true);
    Finish(image, generation);
    // A handler can stop or destroy the loader. The weak pointer is tested first, since a
    // destroyed loader has no stopped_ to read.
    if (!self || stopped_)
      return;
  }
  PumpQueue();
}

void ImageLoader::Finish(HTMLImageElement* image, uint64_t generation) {
  auto it = elements_.find(image);
  if (stopped_ || it == elements_.end() ||
      it->second->generation != generation)
    return;
  // Taken out before the event, so a handler that sets a new src installs a fresh load that
  // nothing here erases. The local also keeps the element alive.
  std::unique_ptr<ElementLoad> load = std::move(it->second);
  elements_.erase(it);
  // Read before the event: a handler that changes the src clears the cached image, yet these
  // promises belong to the load that just ended.
  bool ok = image->CachedImage() != nullptr;
  base::WeakPtr<ImageLoader> self = weak_factory_.GetWeakPtr();
  DocumentLoader::FireSimpleEvent(*load->element, ok ? "load" : "error");
  if (!self)
    return;
  SettleDecodes(*load, ok);
  if (self && !stopped_)
    loader_.CheckCompleted();
}

void ImageLoader::SettleDecodes(ElementLoad& load, bool ok) {
  std::vector<ElementLoad::DecodeRequest> decodes = std::move(load.decodes);
  load.decodes.clear();
  for (auto& request : decodes)
    Settle(request.state, request.resolver, ok);
}

// While a load is pending the promise waits for its event, even when the image is already cached.
// Otherwise it settles now, and an element with no image gets a rejection.
void ImageLoader::Decode(HTMLImageElement& image, ScriptState* state,
                         v8::Local<v8::Promise::Resolver> resolver) {
  auto it = elements_.find(&image);
  if (it != elements_.end() && !stopped_) {
    it->second->decodes.push_back(
        {state, v8::Global<v8::Promise::Resolver>(state->isolate(), resolver)});
    return;
  }
  v8::Global<v8::Promise::Resolver> global(state->isolate(), resolver);
  Settle(state, global, image.CachedImage() != nullptr);
}

// The entry keeps ownership. Null covers a URL that is unknown, still loading or failed.
ImageResourceContent* ImageLoader::ImageForURL(const GURL& url) const {
  auto it = cache_.find(url.spec());
  return it == cache_.end() ? nullptr : it->second->image.get();
}

void ImageLoader::FetchForLayout(const GURL& url) {
  if (stopped_ || !url.is_valid())
    return;
  std::unique_ptr<Entry>& entry = cache_[url.spec()];
  // Known, loading or failed already: an element's load, or an earlier ask.
  if (entry)
    return;
  entry = std::make_unique<Entry>();
  entry->url = url;
  // Keeps the entry wanted though no element waits for it. No ElementLoad is made, so the
  // document's load event does not wait for this image.
  entry->for_layout = true;
  queued_.push_back(url.spec());
  PumpQueue();
}

void ImageLoader::Stop() {
  if (stopped_)
    return;
  stopped_ = true;
  // Cancels the posted Finish tasks and tells an OnFetched or Finish further up the stack to
  // return.
  weak_factory_.InvalidateWeakPtrs();
  queued_.clear();
  for (auto& [url, entry] : cache_) {
    entry->fetch.reset();
    entry->waiting.clear();
  }
  // Decode promises are dropped with their script values, unsettled: the
  // document they belong to is going away.
  elements_.clear();
}

}  // namespace blink
