#include "blink/renderer/core/loader/document_loader.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "v8.h"

namespace blink {

namespace {

using network::mojom::RequestDestination;

// The types that make a script element a classic script; others (modules,
// data blocks such as "text/template") do not run here.
bool IsClassicScript(HTMLScriptElement& script) {
  std::optional<std::string> type = script.getAttribute("type");
  if (!type) {
    std::optional<std::string> language = script.getAttribute("language");
    return !language || language->empty() ||
           base::EqualsCaseInsensitiveASCII(*language, "javascript");
  }
  const std::string value =
      base::ToLowerASCII(base::TrimWhitespaceASCII(*type, base::TRIM_ALL));
  return value.empty() || value == "text/javascript" ||
         value == "application/javascript" ||
         value == "application/x-javascript" ||
         value == "application/ecmascript" || value == "text/ecmascript" ||
         value == "text/jscript" || value == "text/livescript";
}

bool Succeeded(const FetchedResource& resource) {
  return resource.error == 0;
}

}  // namespace

DocumentLoader::DocumentLoader(LocalFrame* frame,
                               ResourceFetcher* fetcher,
                               DocumentLoaderClient* client)
    : frame_(frame), fetcher_(fetcher), client_(client) {}

DocumentLoader::~DocumentLoader() = default;

void DocumentLoader::Load(std::string_view markup, const GURL& url) {
  v8::HandleScope scope(frame_->isolate());
  // The document and its window first, for what runs at its start; the
  // markup then goes into it.
  frame_->LoadHTMLString("", url);
  base::WeakPtr<DocumentLoader> self = weak_factory_.GetWeakPtr();
  client_->DidInstallDocument();
  if (!self)
    return;
  Document* document = frame_->GetDocument();
  if (!document)
    return;
  document_ = document;
  parsing_ = true;
  HTMLParser::ParseDocument(markup, *document, this);
  if (!self)
    return;
  parsing_ = false;
  parsed_ = true;
  if (frame_->GetDocument() != document)
    return;
  document->SetReadyState(Document::ReadyState::kInteractive);
  if (!self)
    return;
  FetchSubresources();
  RunDeferredScripts();
}

GURL DocumentLoader::ScriptURL(HTMLScriptElement& script) const {
  std::optional<std::string> src = script.getAttribute("src");
  if (!src)
    return GURL();
  return frame_->GetDocument()->CompleteURL(*src);
}

void DocumentLoader::ScriptEnded(HTMLScriptElement& script) {
  if (!IsClassicScript(script))
    return;
  script.SetAlreadyStarted(true);
  if (!script.hasAttribute("src")) {
    Run(script, script.text(), frame_->GetDocument()->URL());
    return;
  }
  const GURL url = ScriptURL(script);
  scoped_refptr<HTMLScriptElement> element(&script);
  if (script.hasAttribute("async")) {
    FetchLater(element, url, nullptr);
    return;
  }
  if (script.hasAttribute("defer")) {
    auto entry = std::make_shared<PendingScript>();
    entry->element = element;
    deferred_.push_back(entry);
    FetchLater(element, url, entry);
    return;
  }
  // The parser waits for it.
  RunFetched(script,
             url.is_valid()
                 ? fetcher_->FetchSynchronously(url, RequestDestination::kScript)
                 : FetchedResource{-300, {}, {}});
}

void DocumentLoader::ScriptInserted(HTMLScriptElement& script) {
  if (script.already_started() || !IsClassicScript(script))
    return;
  if (!script.hasAttribute("src")) {
    if (script.text().empty())
      return;
    script.SetAlreadyStarted(true);
    Run(script, script.text(), frame_->GetDocument()->URL());
    return;
  }
  script.SetAlreadyStarted(true);
  FetchLater(scoped_refptr<HTMLScriptElement>(&script), ScriptURL(script),
             nullptr);
}

void DocumentLoader::FetchLater(scoped_refptr<HTMLScriptElement> script,
                                const GURL& url,
                                std::shared_ptr<PendingScript> entry) {
  ++pending_;
  fetcher_->Fetch(
      url, RequestDestination::kScript,
      base::BindOnce(
          [](base::WeakPtr<DocumentLoader> loader,
             scoped_refptr<HTMLScriptElement> script,
             std::shared_ptr<PendingScript> entry, FetchedResource resource) {
            if (!loader)
              return;
            --loader->pending_;
            if (entry) {
              entry->resource = std::move(resource);
              loader->RunDeferredScripts();
            } else if (loader->IsCurrent()) {
              v8::HandleScope scope(loader->frame_->isolate());
              loader->RunFetched(*script, resource);
            }
            if (loader)
              loader->MaybeFinishLoading();
          },
          weak_factory_.GetWeakPtr(), std::move(script), std::move(entry)));
}

void DocumentLoader::RunFetched(HTMLScriptElement& script,
                                const FetchedResource& resource) {
  if (!Succeeded(resource)) {
    FireEvent(script, "error");
    return;
  }
  base::WeakPtr<DocumentLoader> self = weak_factory_.GetWeakPtr();
  Run(script, resource.body, ScriptURL(script).spec());
  if (self)
    FireEvent(script, "load");
}

void DocumentLoader::Run(HTMLScriptElement& script,
                         const std::string& source,
                         const std::string& source_url) {
  Document* document = frame_->GetDocument();
  if (!document || &script.GetDocument() != document)
    return;
  v8::HandleScope scope(frame_->isolate());
  document->SetCurrentScript(&script);
  frame_->ExecuteScript(0, source, source_url);
  if (frame_->GetDocument() == document)
    document->SetCurrentScript(nullptr);
}

void DocumentLoader::FireEvent(HTMLScriptElement& script, const char* type) {
  v8::HandleScope scope(frame_->isolate());
  scoped_refptr<Event> event = Event::Create(type, false, false);
  event->SetTrusted(true);
  script.DispatchEvent(*event);
}

bool DocumentLoader::IsCurrent() const {
  return document_ && frame_->GetDocument() == document_.get();
}

void DocumentLoader::RunDeferredScripts() {
  if (!parsed_ || !IsCurrent())
    return;
  base::WeakPtr<DocumentLoader> self = weak_factory_.GetWeakPtr();
  v8::HandleScope scope(frame_->isolate());
  // In document order: each waits for those before it.
  while (!deferred_.empty() && deferred_.front()->resource) {
    std::shared_ptr<PendingScript> entry = deferred_.front();
    deferred_.pop_front();
    RunFetched(*entry->element, *entry->resource);
    if (!self)
      return;
  }
  if (!deferred_.empty())
    return;
  Document* document = frame_->GetDocument();
  if (!document || parsed_ == false)
    return;
  // DOMContentLoaded once, right after the last deferred script.
  parsed_ = false;
  scoped_refptr<Event> event = Event::Create("DOMContentLoaded", true, false);
  event->SetTrusted(true);
  document->DispatchEvent(*event);
  if (!self)
    return;
  client_->DidFinishDocumentLoad();
  if (!self)
    return;
  dom_content_loaded_ = true;
  MaybeFinishLoading();
}

void DocumentLoader::FetchSubresources() {
  Document* document = frame_->GetDocument();
  ExceptionState es;
  std::vector<std::pair<GURL, RequestDestination>> wanted;
  if (scoped_refptr<NodeList> links =
          document->querySelectorAll("link[rel~=stylesheet][href]", es)) {
    for (unsigned i = 0; i < links->length(); ++i) {
      auto* element = static_cast<Element*>(links->item(i));
      wanted.emplace_back(
          document->CompleteURL(element->getAttribute("href").value_or("")),
          RequestDestination::kStyle);
    }
  }
  if (scoped_refptr<NodeList> images =
          document->querySelectorAll("img[src]", es)) {
    for (unsigned i = 0; i < images->length(); ++i) {
      auto* element = static_cast<Element*>(images->item(i));
      wanted.emplace_back(
          document->CompleteURL(element->getAttribute("src").value_or("")),
          RequestDestination::kImage);
    }
  }
  for (const auto& [url, destination] : wanted) {
    if (!url.is_valid() || cache_.count(url))
      continue;
    cache_[url];
    ++pending_;
    fetcher_->Fetch(url, destination,
                    base::BindOnce(
                        [](base::WeakPtr<DocumentLoader> loader, GURL url,
                           FetchedResource resource) {
                          if (!loader)
                            return;
                          loader->cache_[url] = std::move(resource);
                          --loader->pending_;
                          loader->MaybeFinishLoading();
                        },
                        weak_factory_.GetWeakPtr(), url));
  }
}

void DocumentLoader::AddPendingSubFrame() {
  ++pending_;
}

void DocumentLoader::SubFrameDone() {
  if (pending_ > 0)
    --pending_;
  MaybeFinishLoading();
}

const FetchedResource* DocumentLoader::CachedResource(const GURL& url) const {
  auto it = cache_.find(url);
  return it == cache_.end() ? nullptr : &it->second;
}

void DocumentLoader::MaybeFinishLoading() {
  if (load_complete_ || !dom_content_loaded_ || pending_ > 0 || !IsCurrent())
    return;
  Document* document = frame_->GetDocument();
  if (!document)
    return;
  load_complete_ = true;
  base::WeakPtr<DocumentLoader> self = weak_factory_.GetWeakPtr();
  v8::HandleScope scope(frame_->isolate());
  document->SetReadyState(Document::ReadyState::kComplete);
  if (!self)
    return;
  scoped_refptr<Event> event = Event::Create("load", false, false);
  event->SetTrusted(true);
  if (LocalDOMWindow* window = frame_->DomWindow())
    window->DispatchEvent(*event);
  if (!self)
    return;
  client_->DidFinishLoad();
}

}  // namespace blink
