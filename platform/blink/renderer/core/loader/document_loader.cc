/*
 * Takes one document from its received bytes to its load event, and later through unload to its
 * end. The body is collected whole, then parsed or wrapped according to its kind. The end of
 * parsing leads to deferred scripts, a posted DOMContentLoaded and, once nothing is pending, a
 * posted load event that also tells the parent frame. Event handlers and parser scripts can stop
 * or destroy the loader in the middle of a method, so code that goes on afterwards checks a weak
 * pointer and stopped_ first. Stop is final, and the entry points do nothing after it.
 */
#include "blink/renderer/core/loader/document_loader.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/post_connection_steps.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/page_transition_event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/child_frames.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/image_loader.h"
#include "blink/renderer/core/loader/text_resource_decoder.h"
#include "blink/renderer/core/script/modulator.h"
#include "blink/renderer/core/script/script_runner.h"
#include "blink/renderer/core/timing/performance.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

// A navigation's body larger than this is cut there (and the load fails).
constexpr size_t kMaxBodyBytes = 256u << 20;

void FirePageTransition(LocalDOMWindow& window, const std::string& type) {
  scoped_refptr<PageTransitionEvent> event =
      PageTransitionEvent::Create(type, {});
  event->SetTrusted(true);
  window.DispatchEvent(*event);
}

}  // namespace

DocumentLoader::DocumentLoader(LocalFrame& frame, Document& document,
                               Kind kind, const std::string& mime_type,
                               const std::string& charset)
    : frame_(&frame),
      document_(&document),
      kind_(kind),
      charset_(charset),
      style_engine_(std::make_unique<StyleEngine>(*this)),
      script_runner_(std::make_unique<ScriptRunner>(*this)),
      image_loader_(std::make_unique<ImageLoader>(*this)),
      child_frames_(std::make_unique<ChildFrames>(*this)) {
  // Kept on the document because StartParsing reads it back as the type of the image's bytes.
  if (kind_ == Kind::kImage)
    document.SetContentType(mime_type);
  // With these flags set, FinishParsing, DispatchDOMContentLoaded and DispatchLoadEvent return at
  // once.
  if (kind_ == Kind::kEmpty) {
    // The initial about:blank is complete from the start and fires nothing.
    parsing_finished_ = dom_content_loaded_fired_ = load_event_fired_ = true;
    document.SetReadyState(Document::ReadyState::kComplete);
  }
}

DocumentLoader::~DocumentLoader() {
  Stop();
}

// Null unless the document is the one its frame shows now. The window has to be the frame's
// current window and the loader's document this very one, so a document the frame has left gets no
// loader even while script keeps it alive.
DocumentLoader* DocumentLoader::From(const Document& document) {
  LocalDOMWindow* window = document.domWindow();
  LocalFrame* frame = window ? window->frame() : nullptr;
  if (!frame || frame->DomWindow() != window)
    return nullptr;
  DocumentLoader* loader = frame->Loader().GetDocumentLoader();
  return loader && &loader->document() == &document ? loader : nullptr;
}

// --- the body ---------------------------------------------------------------

void DocumentLoader::AppendBody(std::string_view bytes) {
  if (stopped_ || body_finished_)
    return;
  // body_ never grows past the limit, so the subtraction cannot wrap, while adding the two sizes
  // could. With 10 bytes of room and 25 arriving, the first 10 are kept and the body ends with an
  // error. A body of exactly the limit is accepted.
  if (bytes.size() > kMaxBodyBytes - body_.size()) {
    body_.append(bytes.substr(0, kMaxBodyBytes - body_.size()));
    FinishBody(net::ERR_INSUFFICIENT_RESOURCES);
    return;
  }
  body_.append(bytes);
}

// The first call wins. A failed body is parsed like a complete one, with whatever had arrived, and
// the error is kept until DispatchLoadEvent reports it to the client.
void DocumentLoader::FinishBody(int net_error) {
  if (stopped_ || body_finished_)
    return;
  body_finished_ = true;
  body_error_ = net_error;
  StartParsing();
}

void DocumentLoader::StartParsing() {
  std::string body = std::move(body_);
  // A moved-from string has no specified content, so it is emptied explicitly.
  body_.clear();
  switch (kind_) {
    case Kind::kHTML: {
      TextResourceDecoder::Result text =
          TextResourceDecoder::Decode(body, charset_, true);
      document_->SetCharacterSet(TextResourceDecoder::Name(text.encoding));
      // No FinishParsing here, unlike the text and image cases: the parser may pause for scripts,
      // and PumpParser calls it when the parser is really done.
      ParseText(std::move(text.text), this);
      return;
    }
    case Kind::kText: {
      TextResourceDecoder::Result text =
          TextResourceDecoder::Decode(body, charset_, false);
      document_->SetCharacterSet(TextResourceDecoder::Name(text.encoding));
      BuildTextDocument(text.text);
      FinishParsing();
      return;
    }
    case Kind::kImage: {
      FetchResult image;
      image.net_error = body_error_;
      image.response.url = document_->url();
      image.response.mime_type = document_->contentType();
      image.body = std::move(body);
      // The bytes are handed over under the document's URL before the page is built, as the img
      // element made next has that same URL as its src.
      image_loader_->AddFetchedImage(document_->url(), image);
      BuildImageDocument();
      FinishParsing();
      return;
    }
    case Kind::kEmpty:
    case Kind::kBare:
      return;
  }
}

// A bare document is parsed in one go and reports to the given client. The other kinds get a
// parser that can pause, with this loader as its client, and `client` is not used.
void DocumentLoader::ParseText(std::string markup,
                               DocumentParserClient* client) {
  if (kind_ == Kind::kBare) {
    HTMLParser::ParseDocument(markup, *document_, client);
    return;
  }
  // Also set when markup is passed in directly, so that a later AppendBody or FinishBody cannot
  // start a second parse.
  body_finished_ = true;
  parser_ =
      std::make_unique<HTMLDocumentParser>(std::move(markup), *document_, this);
  PumpParser();
}

// Holds back the parser alone. Whatever is asked of it in the meantime waits, and clearing the
// flag carries on from there.
void DocumentLoader::SetDefersLoading(bool defers) {
  defers_loading_ = defers;
  if (!defers)
    PumpParser();
}

// The one place that drives the parser. It may be called at any time: it does nothing while
// loading is deferred, a script blocks, or there is no parser, and the calls that lift such a
// state come back here.
void DocumentLoader::PumpParser() {
  if (!parser_ || defers_loading_ || parser_blocked_ || stopped_)
    return;
  // Pump runs scripts, and one of them may destroy this loader. The weak pointer has to be taken
  // before the call to tell afterwards.
  base::WeakPtr<DocumentLoader> self = GetWeakPtr();
  bool done = parser_->Pump();
  if (!self || stopped_ || !done)
    return;
  // The parser goes before FinishParsing fires events, since a null parser_ is how DocumentWrite
  // knows that parsing is over.
  parser_.reset();
  FinishParsing();
}

void DocumentLoader::ResumeParser() {
  parser_blocked_ = false;
  PumpParser();
}

void DocumentLoader::ScriptEnded(HTMLScriptElement& script) {
  if (stopped_)
    return;
  // True means that the parser has to wait for this script. The pause makes the running Pump stop,
  // and parser_blocked_ keeps PumpParser from starting it again until ResumeParser.
  if (script_runner_->PrepareParserInserted(script)) {
    parser_blocked_ = true;
    if (parser_)
      parser_->PauseAfterScript();
  }
}

bool DocumentLoader::TakesWrites() const {
  // HTML documents, and the empty one a new frame starts with.
  return kind_ == Kind::kHTML || kind_ == Kind::kEmpty;
}

bool DocumentLoader::DocumentWrite(const std::string& text) {
  if (stopped_ || unloaded_ || !TakesWrites())
    return false;
  // Once parsing is over, a write opens the document again: its content
  // goes and the written text takes its place.
  if (!parser_)
    DocumentOpen();
  // DocumentOpen returns nothing, so the parser is looked at again to see whether there is one to
  // write to.
  if (!parser_)
    return false;
  parser_->Write(text);
  // When the write comes from a script that the parser is running, the Pump further up the stack
  // takes the text. Pumping here would enter the parser a second time.
  if (!parser_->IsRunning())
    PumpParser();
  return true;
}

void DocumentLoader::DocumentOpen() {
  // Open while a parser runs does nothing.
  if (stopped_ || unloaded_ || !TakesWrites() || parser_)
    return;
  parser_ = HTMLDocumentParser::CreateScriptCreated(*document_, this);
  PumpParser();
}

// Ends only a parser that script opened. The one reading the document's own body ends with its
// input, so close() from an inline script does not cut the page short.
void DocumentLoader::DocumentClose() {
  if (!parser_ || !parser_->IsScriptCreated())
    return;
  parser_->Close();
  if (!parser_->IsRunning())
    PumpParser();
}

void DocumentLoader::DidCreateDocumentElement() {
  if (FrameClient* client = frame_->client())
    client->DidCreateDocumentElement();
}

void DocumentLoader::BuildTextDocument(const std::string& text) {
  // A text document shows its text in a <pre>, as browsers do.
  document_->SetContentType("text/plain");
  scoped_refptr<Element> html = document_->CreateHTMLElement("html");
  scoped_refptr<Element> head = document_->CreateHTMLElement("head");
  scoped_refptr<Element> body = document_->CreateHTMLElement("body");
  scoped_refptr<Element> pre = document_->CreateHTMLElement("pre");
  pre->SetAttributeInternal("style", "word-wrap: break-word; white-space: pre-wrap;");
  pre->InsertChildBefore(document_->createTextNode(text), nullptr);
  body->InsertChildBefore(pre, nullptr);
  html->InsertChildBefore(head, nullptr);
  html->InsertChildBefore(body, nullptr);
  // The tree is put together first and enters the document in one insertion.
  document_->InsertChildBefore(html, nullptr);
  DidCreateDocumentElement();
}

void DocumentLoader::BuildImageDocument() {
  // An image shown alone: a page with just that image.
  scoped_refptr<Element> html = document_->CreateHTMLElement("html");
  scoped_refptr<Element> head = document_->CreateHTMLElement("head");
  scoped_refptr<Element> body = document_->CreateHTMLElement("body");
  scoped_refptr<Element> img = document_->CreateHTMLElement("img");
  body->SetAttributeInternal("style", "margin: 0");
  html->InsertChildBefore(head, nullptr);
  html->InsertChildBefore(body, nullptr);
  document_->InsertChildBefore(html, nullptr);
  // No parser runs for this kind of document, so the client is told from here.
  DidCreateDocumentElement();
  PostConnectionSteps::Scope steps;
  img->SetAttributeInternal("src", document_->url().spec());
  body->InsertChildBefore(img, nullptr);
}

// --- the lifecycle ----------------------------------------------------------

void DocumentLoader::FinishParsing() {
  if (parsing_finished_ || stopped_)
    return;
  // Set before anything below can run script, so that a call from there does not finish the parse
  // twice.
  parsing_finished_ = true;
  // Iframes and scripts that the last nodes queued get their turn before the ready state changes.
  // Their frames then exist and count as pending when completion is checked.
  PostConnectionSteps::RunPending();
  RecordNavigationMilestone(frame_->DomWindow(),
                            Performance::Milestone::kDomInteractive);
  document_->SetReadyState(Document::ReadyState::kInteractive);
  if (!stopped_)
    script_runner_->FinishedParsing();
}

void DocumentLoader::DeferredScriptsDone() {
  // Posted, so that the event does not run inside the caller. Bound to a weak pointer, the task
  // does nothing once the loader has stopped.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&DocumentLoader::DispatchDOMContentLoaded,
                                GetWeakPtr()));
}

void DocumentLoader::DispatchDOMContentLoaded() {
  if (stopped_ || dom_content_loaded_fired_)
    return;
  // Set before the event, so a CheckCompleted called from a handler may already schedule the load
  // event. As that is posted, it still comes after this dispatch.
  dom_content_loaded_fired_ = true;
  base::WeakPtr<DocumentLoader> self = GetWeakPtr();
  RecordNavigationMilestone(frame_->DomWindow(),
                            Performance::Milestone::kDomContentLoadedStart);
  FireSimpleEvent(*document_, "DOMContentLoaded", true, false);
  if (!self || stopped_)
    return;
  RecordNavigationMilestone(frame_->DomWindow(),
                            Performance::Milestone::kDomContentLoadedEnd);
  if (FrameClient* client = frame_->client())
    client->DidDispatchDOMContentLoadedEvent();
  // The client's callback may have destroyed the loader as well. This is the first check that can
  // pass without a handler's help, as the flag above was false until now.
  if (self)
    CheckCompleted();
}

void DocumentLoader::SubFrameDone() {
  // Does not go below zero, so an unmatched call cannot make a later frame look finished.
  if (pending_sub_frames_ > 0)
    --pending_sub_frames_;
  CheckCompleted();
}

// Meant to be called whenever something ends; it posts the load event at most once at a time.
// Scripts, blocking style sheets, images, first loads of child frames and pending_sub_frames_ all
// hold it back. A bare document never gets one.
void DocumentLoader::CheckCompleted() {
  if (stopped_ || kind_ == Kind::kBare || !dom_content_loaded_fired_ ||
      load_event_scheduled_ || load_event_fired_)
    return;
  if (script_runner_->HasPendingScripts() ||
      style_engine_->HasScriptBlockingSheets() ||
      image_loader_->HasPendingLoads() || child_frames_->HasPendingLoads() ||
      pending_sub_frames_ > 0)
    return;
  load_event_scheduled_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&DocumentLoader::DispatchLoadEvent, GetWeakPtr()));
}

void DocumentLoader::DispatchLoadEvent() {
  // Cleared before the second look at what is pending. Say a script adds an iframe after the event
  // was posted: this call returns without firing, and the CheckCompleted in ChildLoaded can then
  // post it anew.
  load_event_scheduled_ = false;
  if (stopped_ || load_event_fired_)
    return;
  // Something may have started since the check: it is waited for too.
  if (script_runner_->HasPendingScripts() ||
      style_engine_->HasScriptBlockingSheets() ||
      image_loader_->HasPendingLoads() || child_frames_->HasPendingLoads() ||
      pending_sub_frames_ > 0)
    return;
  // Set before the handlers run, so loads that they start do not bring a second load event.
  load_event_fired_ = true;
  base::WeakPtr<DocumentLoader> self = GetWeakPtr();
  // Held across the dispatches, since a handler may make the frame let go of its window.
  scoped_refptr<LocalDOMWindow> window(frame_->DomWindow());
  RecordNavigationMilestone(window.get(), Performance::Milestone::kDomComplete);
  document_->SetReadyState(Document::ReadyState::kComplete);
  if (!self || stopped_)
    return;
  RecordNavigationMilestone(window.get(),
                            Performance::Milestone::kLoadEventStart);
  FireSimpleEvent(*window, "load");
  if (!self || stopped_)
    return;
  RecordNavigationMilestone(window.get(), Performance::Milestone::kLoadEventEnd);
  FirePageTransition(*window, "pageshow");
  if (!self || stopped_)
    return;
  if (FrameClient* client = frame_->client()) {
    // The page sees the same events whether or not its body failed. Only the client learns of the
    // error.
    if (body_error_ != net::OK)
      client->DidFailLoad(body_error_);
    else
      client->DidFinishLoad();
  }
  if (!self || stopped_)
    return;
  // Last, after the child's own events: this fires load on the iframe in the parent's document and
  // may let the parent's load go ahead.
  if (LocalFrame* parent = frame_->Parent()) {
    if (DocumentLoader* parent_loader = parent->Loader().GetDocumentLoader())
      parent_loader->GetChildFrames().ChildLoaded(*frame_);
  }
}

void DocumentLoader::FireSimpleEvent(EventTarget& target,
                                     const std::string& type, bool bubbles,
                                     bool cancelable) {
  scoped_refptr<Event> event = Event::Create(type, bubbles, cancelable);
  event->SetTrusted(true);
  target.DispatchEvent(*event);
}

// Runs at most once. Child frames unload first, then this document gets pagehide, visibilitychange
// if it was visible, and unload. The loader is checked between them, as a handler may have stopped
// it.
void DocumentLoader::DispatchUnloadEvents() {
  if (unloaded_ || kind_ == Kind::kBare || stopped_)
    return;
  // Frames() returns a copy, so a handler that removes an iframe does not disturb this loop.
  for (LocalFrame* child : child_frames_->Frames())
    child->Loader().DispatchUnload();
  // Set before pagehide, so document.write and document.open from the handlers are refused and a
  // nested call returns at once.
  unloaded_ = true;
  scoped_refptr<LocalDOMWindow> window(frame_->DomWindow());
  base::WeakPtr<DocumentLoader> self = GetWeakPtr();
  FirePageTransition(*window, "pagehide");
  if (!self || stopped_)
    return;
  // The document is hidden from here on.
  bool was_visible = !IsHidden();
  // IsHidden is asked before this flag is set, because it answers true from then on. A page that
  // was hidden already gets no second visibilitychange.
  unload_hidden_ = true;
  if (was_visible)
    FireSimpleEvent(*document_, "visibilitychange", true, false);
  if (!self || stopped_)
    return;
  FireSimpleEvent(*window, "unload");
}

// Unloading hides the document for good, whatever the frame says about its page.
bool DocumentLoader::IsHidden() const {
  return unload_hidden_ || frame_->Loader().IsPageHidden();
}

void DocumentLoader::DispatchVisibilityChange() {
  if (kind_ == Kind::kBare || unloaded_ || stopped_)
    return;
  FireSimpleEvent(*document_, "visibilitychange", true, false);
}

void DocumentLoader::Stop() {
  if (stopped_)
    return;
  // Set first, so that calls made back into this loader by the steps below return early.
  stopped_ = true;
  // Cancels the posted tasks and makes the `self` checks further up the stack fail. A weak pointer
  // taken after this would be valid again, which is why stopped_ is tested beside it.
  weak_factory_.InvalidateWeakPtrs();
  // A script the parser runs may be what stopped this loader: the parser
  // then stops after it and goes with the loader.
  if (parser_ && parser_->IsRunning())
    parser_->PauseAfterScript();
  else
    parser_.reset();
  script_runner_->Stop();
  style_engine_->Stop();
  image_loader_->Stop();
  for (auto& [world, modulator] : modulators_)
    modulator->Stop();
  // Frees the child frames without firing their unload events. DispatchUnloadEvents has to come
  // before Stop if they are wanted, as it does nothing afterwards.
  child_frames_->DetachAll();
}

// --- requests -------------------------------------------------------------------

ResourceFetcher* DocumentLoader::Fetcher() const {
  return frame_->Loader().Fetcher();
}

ResourceRequest DocumentLoader::MakeRequest(
    const GURL& url, RequestDestination destination) const {
  ResourceRequest request;
  request.url = url;
  request.destination = destination;
  request.initiator = frame_->origin();
  return request;
}

void DocumentLoader::ReportLoadFailure(const GURL& url, int net_error) {
  AddConsoleError("Failed to load resource: " + net::ErrorToString(net_error),
                  url.possibly_invalid_spec());
}

void DocumentLoader::AddConsoleError(const std::string& message,
                                     const std::string& source) {
  if (FrameClient* client = frame_->client())
    client->AddConsoleMessage(ConsoleLevel::kError, message, 0, source);
}

// One modulator per world, made when first asked for. Indexing the map adds a null entry, which is
// filled through the reference.
Modulator& DocumentLoader::GetModulator(int world_id) {
  std::unique_ptr<Modulator>& modulator = modulators_[world_id];
  if (!modulator) {
    modulator = std::make_unique<Modulator>(*this, world_id);
    // Stop has already gone through the map by then, so a modulator made later has to be stopped
    // here.
    if (stopped_)
      modulator->Stop();
  }
  return *modulator;
}

// --- hooks ------------------------------------------------------------------------

void DocumentLoader::ScriptInserted(HTMLScriptElement& script) {
  if (kind_ == Kind::kBare || stopped_)
    return;
  // It runs once the DOM call that inserted it is over.
  PostConnectionSteps::Enqueue(
      [weak = GetWeakPtr(), ref = scoped_refptr<HTMLScriptElement>(&script)] {
        // The loader may have stopped between the insertion and this step, and the script is then
        // not prepared.
        if (weak && !weak->stopped_)
          weak->script_runner_->PrepareScriptInserted(*ref);
      });
}

// Bare and stopped documents give their iframes no frames. The same test guards the two hooks
// below.
void DocumentLoader::IFrameConnected(HTMLIFrameElement& iframe) {
  if (kind_ != Kind::kBare && !stopped_)
    child_frames_->Connected(iframe);
}

void DocumentLoader::IFrameDisconnected(HTMLIFrameElement& iframe) {
  if (kind_ != Kind::kBare && !stopped_)
    child_frames_->Disconnected(iframe);
}

void DocumentLoader::IFrameSourceChanged(HTMLIFrameElement& iframe) {
  if (kind_ != Kind::kBare && !stopped_)
    child_frames_->SourceChanged(iframe);
}

void DocumentLoader::StyleSheetOwnerChanged(Element& owner) {
  // Bare documents show their <style> texts but fetch nothing.
  if (kind_ == Kind::kBare && owner.HasTagName("link"))
    return;
  // Called without a test of stopped_, unlike the hooks around it; style_engine_ had its own Stop
  // call.
  style_engine_->OwnerChanged(owner);
}

void DocumentLoader::ImageSourceChanged(HTMLImageElement& image) {
  if (kind_ != Kind::kBare && !stopped_)
    image_loader_->UpdateFromElement(image);
}

}  // namespace blink
