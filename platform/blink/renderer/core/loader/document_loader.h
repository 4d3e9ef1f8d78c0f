#ifndef BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
#define BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_

// One document's load, from its bytes to its load event.
//
// The body is decoded (TextResourceDecoder) and parsed once it has all
// come; scripts run where they stand (ScriptRunner), style sheets and
// images are fetched (StyleEngine, ImageLoader) and iframes get child
// frames (ChildFrames). The lifecycle, in order:
//   readyState "interactive" (readystatechange) when parsing ends,
//   deferred scripts (and module scripts), in order,
//   DOMContentLoaded at the document, FrameClient::DidDispatchDOMContent-
//     LoadedEvent,
//   once nothing delays the load event any more (the parser, scripts that
//   run as soon as they can, style sheets, images, child frames' loads):
//   readyState "complete", load at the window, pageshow,
//   FrameClient::DidFinishLoad (DidFailLoad when the body broke off), and
//   the owner iframe's load event in the parent document.
//
// A bare loader (LocalFrame::LoadHTMLString) only parses: nothing is
// fetched and no event fired.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"

namespace blink {

class ChildFrames;
class Document;
class Element;
class Event;
class EventTarget;
class HTMLIFrameElement;
class HTMLImageElement;
class HTMLScriptElement;
class ImageLoader;
class LocalFrame;
class Modulator;
class ScriptRunner;
class StyleEngine;

class DocumentLoader : public DocumentParserClient {
 public:
  enum class Kind {
    kHTML,
    kText,
    kImage,
    // Made complete at once (the initial about:blank).
    kEmpty,
    // Parsed, nothing loaded.
    kBare,
  };

  DocumentLoader(LocalFrame& frame, Document& document, Kind kind,
                 const std::string& mime_type, const std::string& charset);
  DocumentLoader(const DocumentLoader&) = delete;
  DocumentLoader& operator=(const DocumentLoader&) = delete;
  ~DocumentLoader() override;

  // The loader of the document a frame shows now, or null (documents of
  // templates, of DOMParser and the like load nothing).
  static DocumentLoader* From(const Document& document);

  LocalFrame& frame() const { return *frame_; }
  Document& document() const { return *document_; }
  bool IsBare() const { return kind_ == Kind::kBare; }
  base::WeakPtr<DocumentLoader> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

  // The body, in pieces; FinishBody with a net error parses what came.
  void AppendBody(std::string_view bytes);
  void FinishBody(int net_error);
  // Parses `markup` (already text) as the whole body.
  void ParseText(std::string markup, DocumentParserClient* client);
  // While deferred the parser does not go on (a host's preload scripts run
  // first).
  void SetDefersLoading(bool defers);

  // Requests in this document's name.
  ResourceFetcher* Fetcher() const;
  ResourceRequest MakeRequest(const GURL& url,
                              RequestDestination destination) const;
  // "Failed to load resource: net::ERR_..." in the console.
  void ReportLoadFailure(const GURL& url, int net_error);
  void AddConsoleError(const std::string& message, const std::string& source);

  StyleEngine& GetStyleEngine() const { return *style_engine_; }
  ScriptRunner& GetScriptRunner() const { return *script_runner_; }
  ImageLoader& GetImageLoader() const { return *image_loader_; }
  ChildFrames& GetChildFrames() const { return *child_frames_; }
  // The module map and loader of one world (made on first use).
  Modulator& GetModulator(int world_id);

  bool FinishedParsing() const { return parsing_finished_; }
  bool LoadEventFired() const { return load_event_fired_; }
  bool IsStopped() const { return stopped_; }

  // A child frame its host made (FrameClient::CreatesChildFrames) that the
  // load event waits for, until SubFrameDone.
  void AddPendingSubFrame() { ++pending_sub_frames_; }
  void SubFrameDone();

  // The parser-blocking script ran: parsing goes on.
  void ResumeParser();
  // The deferred scripts have all run.
  void DeferredScriptsDone();
  // Something that held the load event back settled (the parser, scripts
  // but dynamic imports, style sheets, images, child frames' first loads):
  // the load event comes once none is pending.
  void CheckCompleted();
  // document.hidden: the page is hidden, or this document is unloading.
  bool IsHidden() const;

  // Fires a trusted event of no interface of its own.
  static void FireSimpleEvent(EventTarget& target, const std::string& type,
                              bool bubbles = false, bool cancelable = false);

  // Unload handlers and the like of this document (see FrameLoader).
  void DispatchUnloadEvents();
  void DispatchVisibilityChange();
  // Cancels every load and drops every script value; the document stays.
  void Stop();

  // Hooks from the document (through LocalFrame).
  void ScriptInserted(HTMLScriptElement& script);
  void IFrameConnected(HTMLIFrameElement& iframe);
  void IFrameDisconnected(HTMLIFrameElement& iframe);
  void IFrameSourceChanged(HTMLIFrameElement& iframe);
  void StyleSheetOwnerChanged(Element& owner);
  void ImageSourceChanged(HTMLImageElement& image);

  // document.write/open/close (`text` empty for open). False when the
  // document takes no writes (one no frame shows, or one that is being
  // unloaded).
  bool DocumentWrite(const std::string& text);
  void DocumentOpen();
  void DocumentClose();

  // DocumentParserClient
  void ScriptEnded(HTMLScriptElement& script) override;
  void DidCreateDocumentElement() override;

 private:
  void StartParsing();
  void PumpParser();
  bool TakesWrites() const;
  void FinishParsing();
  void BuildTextDocument(const std::string& text);
  void BuildImageDocument();
  void DispatchDOMContentLoaded();
  void DispatchLoadEvent();

  LocalFrame* frame_;
  scoped_refptr<Document> document_;
  Kind kind_;
  std::string charset_;
  std::string body_;
  int body_error_ = 0;
  bool body_finished_ = false;
  std::unique_ptr<HTMLDocumentParser> parser_;
  DocumentParserClient* bare_parser_client_ = nullptr;
  bool defers_loading_ = false;
  bool parser_blocked_ = false;
  bool parsing_finished_ = false;
  bool dom_content_loaded_fired_ = false;
  bool load_event_scheduled_ = false;
  bool load_event_fired_ = false;
  int pending_sub_frames_ = 0;
  bool unloaded_ = false;
  bool unload_hidden_ = false;
  bool stopped_ = false;
  std::unique_ptr<StyleEngine> style_engine_;
  std::unique_ptr<ScriptRunner> script_runner_;
  std::unique_ptr<ImageLoader> image_loader_;
  std::unique_ptr<ChildFrames> child_frames_;
  std::map<int, std::unique_ptr<Modulator>> modulators_;
  base::WeakPtrFactory<DocumentLoader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_DOCUMENT_LOADER_H_
