/*
 * Gives HTML elements their behaviour: reflecting attributes, focus, clicks, form ownership, and
 * the work that scripts, styles, links, images, anchors, templates and iframes start. The
 * insertion, removal and attribute hooks run the base class first, then check connection or
 * attribute state and report to the Document or its DocumentClient, which may be null. No loading
 * or navigation is done here; elements only tell the client that something changed.
 * CreateHTMLElementForTag picks the C++ class for a tag, and the downcasts made after a tag name
 * check depend on that mapping. HTMLElement::GetWrapperTypeInfo picks the script interface for
 * tags that have no class of their own.
 */
#include "blink/renderer/core/html/html_element.h"

#include <cmath>

#include "blink/bindings/wrapper_type_infos.h"

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/html/inner_text.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/html/canvas/html_canvas_element.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

HTMLElement::HTMLElement(Document& document, std::string local_name)
    : Element(document, std::move(local_name), kHTMLNamespace, "") {}

scoped_refptr<HTMLElement> HTMLElement::Create(Document& document,
                                               std::string local_name) {
  return scoped_refptr<HTMLElement>(
      new HTMLElement(document, std::move(local_name)));
}

// The copy is made from the tag name through the document, so it starts without this object's C++
// state. Whatever is kept outside attributes must be carried over in CloneNonAttributeState.
scoped_refptr<Element> HTMLElement::CloneElementWithoutAttributes(
    Document& document) const {
  scoped_refptr<Element> e = document.CreateHTMLElement(localName());
  return e;
}

// An element outside the document is not focusable, whatever its attributes say.
bool HTMLElement::IsFocusable() const {
  if (!isConnected())
    return false;
  // Presence is enough: tabindex="-1" or a value that is not a number also makes the element
  // focusable.
  if (FastHasAttribute("tabindex"))
    return true;
  // An editing host takes the focus, as text controls do (focus() on a
  // contenteditable element did nothing).
  const std::string* editable = FastGetAttribute("contenteditable");
  // Only the outer host counts. With an editable div holding a p that is also contenteditable, the
  // div is focusable and the p is not. Just the direct parent is looked at, not further ancestors.
  return editable && *editable != "false" &&
         !(parentElement() && parentElement()->FastGetAttribute("contenteditable") &&
           *parentElement()->FastGetAttribute("contenteditable") != "false");
}

// Returns the parsed attribute if it starts with a number, else a default that depends on whether
// the element can take the focus.
int HTMLElement::tabIndex() const {
  const std::string* v = FastGetAttribute("tabindex");
  if (v) {
    char* end = nullptr;
    long n = strtol(v->c_str(), &end, 10);
    // strtol leaves end at the start when it finds no digits. So "3px" gives 3, while "abc" falls
    // through to the default, which is 0 for a connected element because the attribute's presence
    // makes it focusable.
    if (end != v->c_str())
      return static_cast<int>(n);
  }
  return IsFocusable() ? 0 : -1;
}

void HTMLElement::setTabIndex(int value) {
  SetAttributeInternal("tabindex", std::to_string(value));
}

// A disabled form control gets no event at all. For other elements the event bubbles, can be
// cancelled and crosses shadow boundaries. Since it is untrusted,
// HTMLAnchorElement::ActivationBehavior ignores modifier keys for it and takes the ordinary
// navigation path.
void HTMLElement::click() {
  if (IsDisabledFormControl())
    return;
  MouseEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  scoped_refptr<MouseEvent> event = MouseEvent::Create("click", init);
  // A click from script is not trusted, but it does activate.
  event->SetTrusted(false);
  DispatchEvent(*event);
}

std::string HTMLElement::innerText() const {
  return RenderedTextOf(*this);
}

// Builds the new children in a fragment and swaps them in with a single ReplaceAll, so the old
// children are replaced once and not line by line.
void HTMLElement::setInnerText(const std::string& text) {
  // Line feeds become <br> elements, as in browsers.
  std::vector<scoped_refptr<Node>> nodes;
  size_t start = 0;
  Document& document = GetDocument();
  scoped_refptr<DocumentFragment> fragment = document.createDocumentFragment();
  // The bound includes text.size() so that a trailing line feed ends in one last empty part, for
  // which substr is still valid. "a\n\nb" gives text "a", two br elements and text "b"; "a\n"
  // gives "a" and one br.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string part = text.substr(start, nl == std::string::npos
                                              ? std::string::npos
                                              : nl - start);
    // Empty parts add no text node, so consecutive line feeds produce adjacent br elements.
    if (!part.empty())
      fragment->InsertChildBefore(document.createTextNode(part), nullptr, true);
    if (nl == std::string::npos)
      break;
    fragment->InsertChildBefore(document.CreateHTMLElement("br"), nullptr,
                                true);
    start = nl + 1;
  }
  // For empty text the fragment has no children, and null is passed so that the element just ends
  // up empty.
  const_cast<HTMLElement*>(this)->ReplaceAll(
      fragment->firstChild() ? scoped_refptr<Node>(fragment) : nullptr);
}

// A datalist has no class of its own in CreateHTMLElementForTag, so its tag is tested here in the
// base class.
void HTMLElement::ChildrenChanged() {
  if (HasTagName("datalist") || HasTagName("option"))
    NotifyDataListOptionsChanged(*this);
}

// Finds the form by the form attribute if there is one, else by the nearest form ancestor. The
// casts rely on an element with the tag "form" having been created as HTMLFormElement.
HTMLFormElement* HTMLElement::FormOwner() const {
  // The attribute decides alone: an id that matches nothing, or matches something other than a
  // form, gives null even when the element sits inside a form.
  if (const std::string* form_id = FastGetAttribute("form")) {
    if (!isConnected())
      return nullptr;
    Element* e = GetDocument().getElementById(*form_id);
    return e && e->HasTagName("form") ? static_cast<HTMLFormElement*>(e)
                                      : nullptr;
  }
  for (Element* e = parentElement(); e; e = e->parentElement()) {
    if (e->HasTagName("form"))
      return static_cast<HTMLFormElement*>(e);
  }
  return nullptr;
}

// --- title / script / style / link --------------------------------------------

void HTMLTitleElement::ChildrenChanged() {
  if (isConnected())
    GetDocument().TitleElementChanged();
}

void HTMLTitleElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  if (isConnected())
    GetDocument().TitleElementChanged();
}

void HTMLTitleElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  // The former parent is asked whether it is connected, because the element itself may have left
  // the document by now. The other removal hooks that report to the document or client do the
  // same.
  if (insertion_point.isConnected())
    insertion_point.GetDocument().TitleElementChanged();
}

void HTMLBaseElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  // Only href counts here. A base element outside the document is not reported until InsertedInto
  // sees it connected.
  if (ns.empty() && name == "href" && isConnected())
    GetDocument().BaseElementChanged();
}

void HTMLBaseElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  if (isConnected())
    GetDocument().BaseElementChanged();
}

void HTMLBaseElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  if (insertion_point.isConnected())
    insertion_point.GetDocument().BaseElementChanged();
}

// Every path that can start a script comes through here: insertion, a first child, a first src. It
// leaves already_started_ as it is, so a script inserted empty can be offered to the client again
// once it gets text or a source. Scripts marked as parser inserted are not offered from here.
void HTMLScriptElement::MaybeStart() {
  if (!isConnected() || parser_inserted_ || already_started_)
    return;
  if (DocumentClient* client = GetDocument().client())
    client->ScriptInserted(*this);
}

void HTMLScriptElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  MaybeStart();
}

// The firstChild() test keeps the removal of the last child from starting anything.
void HTMLScriptElement::ChildrenChanged() {
  // A connected script without source that gets text runs then.
  if (firstChild())
    MaybeStart();
}

void HTMLScriptElement::setAsync(bool value) {
  // Must be cleared here and not left to AttributeChanged, which clears it only when async gains a
  // value. Otherwise setAsync(false) on a script without the attribute would leave the flag set.
  force_async_ = false;
  if (value)
    SetAttributeInternal("async", "");
  else
    removeAttribute("async");
}

void HTMLScriptElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  if (!ns.empty())
    return;
  // Once async has been set as an attribute, the flag stays off even if the attribute is removed
  // later.
  if (name == "async" && value)
    force_async_ = false;
  // A connected script without source that gets one runs then.
  if (name == "src" && value && !old_value)
    MaybeStart();
}

// Copies the started flag so that a clone of a script that has already run does not run again when
// inserted. The source must be an HTMLScriptElement, as the cast is unchecked.
void HTMLScriptElement::CloneNonAttributeState(const Element& source) {
  const auto& script = static_cast<const HTMLScriptElement&>(source);
  already_started_ = script.already_started_;
  force_async_ = script.force_async_;
}

void HTMLStyleElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  if (isConnected() && GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
}

// Removal is reported through the same call as insertion and text changes, so the client has to
// look at the element's present state to tell them apart.
void HTMLStyleElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  if (insertion_point.isConnected() && GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
}

void HTMLStyleElement::ChildrenChanged() {
  if (isConnected() && GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
}

std::string HTMLLinkElement::href() const {
  const std::string* v = FastGetAttribute("href");
  if (!v)
    return std::string();
  // A value that cannot be resolved to a valid URL is returned as written, and a missing attribute
  // gives an empty string.
  GURL url = GetDocument().CompleteURL(*v);
  return url.is_valid() ? url.spec() : *v;
}

// Treats rel as a list of tokens without regard to case: "Alternate StyleSheet" splits into
// "alternate" and "stylesheet" and so matches.
bool HTMLLinkElement::IsStyleSheet() const {
  const std::string* rel = FastGetAttribute("rel");
  if (!rel)
    return false;
  for (const std::string& token : SplitOnAsciiWhitespace(AsciiLower(*rel))) {
    if (token == "stylesheet")
      return true;
  }
  return false;
}

void HTMLLinkElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  // IsStyleSheet() is deliberately not asked: when rel changes from "stylesheet" to something
  // else, the client must still hear of it. It is therefore also told about links that never were
  // style sheets.
  if (ns.empty() && (name == "href" || name == "rel" || name == "media") &&
      isConnected() && GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
  // A media change does not affect where to connect, so it sends no hint.
  if (ns.empty() && (name == "href" || name == "rel") && isConnected())
    SendNetworkHints();
}

void HTMLLinkElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  if (isConnected() && IsStyleSheet() && GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
  if (isConnected())
    SendNetworkHints();
}

// Sends at most one hint for a link, on insertion and again whenever href or rel changes while
// connected. Without rel, href or a client it does nothing.
void HTMLLinkElement::SendNetworkHints() {
  const std::string* rel = FastGetAttribute("rel");
  const std::string* href = FastGetAttribute("href");
  DocumentClient* client = GetDocument().client();
  if (!rel || !href || !client)
    return;
  bool preconnect = false, dns = false;
  for (const std::string& token : SplitOnAsciiWhitespace(AsciiLower(*rel))) {
    preconnect = preconnect || token == "preconnect";
    dns = dns || token == "dns-prefetch";
  }
  if (!preconnect && !dns)
    return;
  GURL url = GetDocument().CompleteURL(*href);
  // Hints are about reaching a network host, so other schemes and URLs without a host are dropped.
  if (!url.is_valid() || !url.SchemeIsHTTPOrHTTPS() || url.host().empty())
    return;
  // With rel="preconnect dns-prefetch" both flags are set and only the preconnect is sent, since
  // opening a connection includes the name lookup.
  if (preconnect) {
    // An anonymous cross-origin connection carries no credentials.
    const std::string* cors = FastGetAttribute("crossorigin");
    // The second argument is true when crossorigin is absent or "use-credentials" in any case. It
    // is false for other values, such as "anonymous" or an empty attribute.
    client->PreconnectHinted(url,
                             !cors || AsciiLower(*cors) == "use-credentials");
  } else {
    client->DnsPrefetchHinted(url);
  }
}

void HTMLLinkElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  // The attributes outlive the removal, so IsStyleSheet() still answers for the link as it was in
  // the document.
  if (insertion_point.isConnected() && IsStyleSheet() &&
      GetDocument().client())
    GetDocument().client()->StyleSheetOwnerChanged(*this);
}

// --- img / a -------------------------------------------------------------------

namespace {

// Shared by the src and href getters of images, anchors and iframes: gives the absolute URL, the
// raw text if it does not resolve, or an empty string if the attribute is missing.
std::string ResolvedURLAttribute(const Element& e, const char* name) {
  const std::string* v = e.FastGetAttribute(name);
  if (!v)
    return std::string();
  GURL url = e.GetDocument().CompleteURL(*v);
  return url.is_valid() ? url.spec() : *v;
}

}  // namespace

HTMLImageElement::HTMLImageElement(Document& document)
    : HTMLElement(document, "img") {}

HTMLImageElement::~HTMLImageElement() = default;

std::string HTMLImageElement::src() const {
  return ResolvedURLAttribute(*this, "src");
}

void HTMLImageElement::SetCachedImage(
    scoped_refptr<ImageResourceContent> image) {
  image_ = std::move(image);
}

// Setting an attribute to the value it already has does not choose again. While
// ParserSetAttributes is running, changes are held back and it makes the choice itself at the end.
void HTMLImageElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  // Images load when their source is set, in the document or not.
  if (ns.empty() && (name == "src" || name == "srcset" || name == "sizes") &&
      old_value != value && !parsing_attributes_) {
    SourcesChanged();
  }
}

void HTMLImageElement::ParserSetAttributes(std::vector<Attribute> attributes) {
  // One choice among src and srcset once all are set, not one per
  // attribute (each would start a fetch).
  parsing_attributes_ = true;
  HTMLElement::ParserSetAttributes(std::move(attributes));
  // Reset before the early returns below; if it stayed set, later changes to src from script would
  // be ignored.
  parsing_attributes_ = false;
  if (!FastHasAttribute("src") && !FastHasAttribute("srcset")) return;
  // The parser inserts the element next (a clone is completed next): a
  // <picture> it goes into chooses, and the fallback is not fetched first.
  if (!parentNode()) {
    // The postponed choice is made by whichever comes first: InsertedInto, CloneNonAttributeState,
    // or another change of source.
    choice_pending_ = true;
    return;
  }
  SourcesChanged();
}

// A clone may never be inserted, yet images load outside the document too, so a choice still
// pending is made here and does not wait for InsertedInto.
void HTMLImageElement::CloneNonAttributeState(const Element& source) {
  HTMLElement::CloneNonAttributeState(source);
  if (choice_pending_) {
    choice_pending_ = false;
    SourcesChanged();
  }
}

void HTMLImageElement::SourcesChanged() {
  // Any choice settles a pending one, so a later insertion does not cause a second request for the
  // same sources.
  choice_pending_ = false;
  if (DocumentClient* client = GetDocument().client())
    client->ImageSourceChanged(*this);
}

void HTMLImageElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  Element* parent = parentElement();
  // The second condition holds only when the image itself is put directly into a picture. When a
  // whole picture is inserted somewhere, the insertion point is not the image's parent, and the
  // choice already made stands.
  if (choice_pending_ ||
      (parent && &insertion_point == parent && parent->HasTagName("picture"))) {
    choice_pending_ = false;
    SourcesChanged();
  }
}

void HTMLImageElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  // A missing parent shows that the image itself was taken out of the picture, which means its
  // sources no longer apply. If the picture was removed with the image inside, the image still has
  // its parent and nothing changes.
  if (!parentNode() && insertion_point.IsElementNode() &&
      static_cast<Element&>(insertion_point).HasTagName("picture")) {
    SourcesChanged();
  }
}

// Only a direct picture parent counts. An image with just a src elsewhere has nothing to choose
// from.
bool HTMLImageElement::ChoosesAmongCandidates() const {
  const Element* parent = parentElement();
  return FastHasAttribute("srcset") ||
         (parent && parent->HasTagName("picture"));
}

// Records which candidate was chosen and its pixel density. It has to come before SetNaturalSize
// for the same image, which divides by the density stored here.
void HTMLImageElement::SetCurrentSource(const std::string& url,
                                        double density) {
  if (url == current_src_ && density == current_density_) return;
  current_src_ = url;
  // Zero, negative and NaN densities become 1, which keeps the divisions in SetNaturalSize
  // meaningful.
  current_density_ = density > 0 ? density : 1;
  // Layout shows the chosen image, not the src attribute.
  SetNeedsStyleRecalc();
}

// Takes the size in image pixels and stores it in layout pixels: 800 wide at density 2 becomes
// 400, and 101 becomes 51 because lround rounds halves away from zero.
void HTMLImageElement::SetNaturalSize(unsigned w, unsigned h) {
  natural_width_ = static_cast<unsigned>(std::lround(w / current_density_));
  natural_height_ = static_cast<unsigned>(std::lround(h / current_density_));
  if (current_density_ != 1) SetNeedsStyleRecalc();
}

std::string HTMLAnchorElement::href() const {
  return ResolvedURLAttribute(*this, "href");
}

bool HTMLAnchorElement::IsFocusable() const {
  return isConnected() &&
         (FastHasAttribute("href") || FastHasAttribute("tabindex"));
}

// Tries the outcomes in a fixed order: download, opening elsewhere because of a modifier key, a
// named target, and at last plain navigation. Each one that applies ends the method.
void HTMLAnchorElement::ActivationBehavior(Event& event) {
  const std::string* v = FastGetAttribute("href");
  if (!v || !isConnected())
    return;
  GURL url = GetDocument().CompleteURL(*v);
  if (!url.is_valid())
    return;
  DocumentClient* client = GetDocument().client();
  if (!client) return;
  // Presence alone asks for a download, even with an empty value. As this comes first, a download
  // link clicked with Ctrl still downloads.
  if (const std::string* download = FastGetAttribute("download")) {
    client->DownloadRequested(url, *download);
    return;
  }
  // The user's click with a modifier: elsewhere, as the user asked.
  if (event.isTrusted() && event.IsMouseEvent()) {
    const auto& mouse = static_cast<const MouseEvent&>(event);
    // Shift wins when several modifiers are held, so Ctrl+Shift gives 6 and not 4. Zero means no
    // modifier, and the click goes on to the target check.
    const int disposition = mouse.shiftKey() ? 6
                            : mouse.ctrlKey() || mouse.metaKey() ? 4
                                                                 : 0;
    if (disposition) {
      client->OpenURLElsewhere(url, disposition);
      return;
    }
  }
  const std::string* target = FastGetAttribute("target");
  const std::string* rel = FastGetAttribute("rel");
  // If NavigateTarget returns false, the click is not lost but falls through to the plain
  // navigation below.
  if (target && !target->empty() &&
      client->NavigateTarget(url, *target, rel ? *rel : std::string()))
    return;
  client->NavigationRequested(url, false);
}

// --- template --------------------------------------------------------------------

HTMLTemplateElement::HTMLTemplateElement(Document& document)
    : HTMLElement(document, "template") {}

HTMLTemplateElement::~HTMLTemplateElement() = default;

void HTMLTemplateElement::Trace(ScriptWrappableVisitor& visitor) const {
  HTMLElement::Trace(visitor);
}

// Creates the content on first use, which is why a const getter writes to content_. The fragment
// belongs to the document's template contents owner, not to the document the template is in.
DocumentFragment* HTMLTemplateElement::content() const {
  if (!content_) {
    content_ = DocumentFragment::Create(
        const_cast<Document&>(GetDocument()).EnsureTemplateContentsOwner());
    // The fragment points back at this element; PrepareForDestruction breaks that link before the
    // element goes away.
    content_->SetTemplateHost(const_cast<HTMLTemplateElement*>(this));
  }
  return content_.get();
}

// Gives up the content without destroying it on the spot. If ReleaseWithoutDispose returns true
// the fragment joins the dying list, so deeply nested templates are worked off from a list and do
// not recurse through destructors.
bool HTMLTemplateElement::PrepareForDestruction(std::vector<Node*>& dying) {
  if (content_) {
    content_->SetTemplateHost(nullptr);
    // release() empties content_ without dropping its reference, so the member's destructor cannot
    // release it a second time.
    Node* content = content_.release();
    if (content->ReleaseWithoutDispose())
      dying.push_back(content);
  }
  return HTMLElement::PrepareForDestruction(dying);
}

void HTMLTemplateElement::CloneNonAttributeState(const Element& source) {
  // Deep clones copy the content in Node::cloneNode's loop.
}

void HTMLTemplateElement::DidMoveToNewDocument(Document& old_document) {
  HTMLElement::DidMoveToNewDocument(old_document);
  // The content must follow into the new document's own contents owner. If it has not been created
  // yet there is nothing to move, as content() will ask the document that is current then.
  if (content_)
    GetDocument().EnsureTemplateContentsOwner().AdoptNode(*content_);
}

// --- iframe ------------------------------------------------------------------------

std::string HTMLIFrameElement::src() const {
  return ResolvedURLAttribute(*this, "src");
}

void HTMLIFrameElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  // Changes made before insertion are not reported, because IFrameConnected tells the client about
  // the frame once it is in the document.
  if (ns.empty() && (name == "src" || name == "srcdoc") && isConnected())
    if (DocumentClient* client = GetDocument().client())
      client->IFrameSourceChanged(*this);
}

void HTMLIFrameElement::InsertedInto(ContainerNode& insertion_point) {
  HTMLElement::InsertedInto(insertion_point);
  if (isConnected() && GetDocument().client())
    GetDocument().client()->IFrameConnected(*this);
}

void HTMLIFrameElement::RemovedFrom(ContainerNode& insertion_point) {
  HTMLElement::RemovedFrom(insertion_point);
  if (insertion_point.isConnected() && GetDocument().client())
    GetDocument().client()->IFrameDisconnected(*this);
}

// --- factory ---------------------------------------------------------------------

scoped_refptr<Element> CreateHTMLElementForTag(Document& document,
                                               const std::string& name) {
  // Stays null for tags without a class of their own. Comparison is exact, so "IMG" would not be
  // taken for "img".
  Element* e = nullptr;
  // Switching on the first letter avoids comparing against every tag. A new tag must go under its
  // own letter or it will not be found; an empty name matches no case.
  switch (name.empty() ? 0 : name[0]) {
    case 'a':
      if (name == "a")
        e = new HTMLAnchorElement(document);
      break;
    case 'b':
      if (name == "body")
        e = new HTMLBodyElement(document);
      else if (name == "base")
        e = new HTMLBaseElement(document);
      else if (name == "button")
        e = new HTMLButtonElement(document);
      break;
    case 'c':
      if (name == "canvas")
        e = new HTMLCanvasElement(document);
      break;
    case 'f':
      if (name == "form")
        e = new HTMLFormElement(document);
      break;
    case 'h':
      if (name == "html")
        e = new HTMLHtmlElement(document);
      else if (name == "head")
        e = new HTMLHeadElement(document);
      break;
    case 'i':
      if (name == "img")
        e = new HTMLImageElement(document);
      else if (name == "input")
        e = new HTMLInputElement(document);
      else if (name == "iframe")
        e = new HTMLIFrameElement(document);
      break;
    case 'l':
      if (name == "link")
        e = new HTMLLinkElement(document);
      break;
    case 'o':
      if (name == "option")
        e = new HTMLOptionElement(document);
      break;
    case 's':
      if (name == "script")
        e = new HTMLScriptElement(document);
      else if (name == "style")
        e = new HTMLStyleElement(document);
      else if (name == "select")
        e = new HTMLSelectElement(document);
      break;
    case 'p':
      if (name == "progress")
        e = new HTMLProgressElement(document);
      break;
    case 'm':
      if (name == "meter")
        e = new HTMLMeterElement(document);
      break;
    case 't':
      if (name == "template")
        e = new HTMLTemplateElement(document);
      else if (name == "textarea")
        e = new HTMLTextAreaElement(document);
      else if (name == "title")
        e = new HTMLTitleElement(document);
      break;
  }
  // Plain elements such as div or section, and unknown names, share the base class;
  // GetWrapperTypeInfo tells them apart for script.
  if (!e)
    return HTMLElement::Create(document, name);
  return scoped_refptr<Element>(e);
}

}  // namespace blink

namespace blink {

// Elements without a class of their own show the interface of their tag.
const WrapperTypeInfo* HTMLElement::GetWrapperTypeInfo() const {
  struct Entry {
    const char* tag;
    const WrapperTypeInfo* info;
  };
  // Several tags may share one interface, as h1 to h6 do. This table is searched before kPlain, so
  // a tag listed in both would take its interface from here.
  static const Entry kEntries[] = {
      {"div", &kHTMLDivElementWrapperTypeInfo},
      {"span", &kHTMLSpanElementWrapperTypeInfo},
      {"p", &kHTMLParagraphElementWrapperTypeInfo},
      {"h1", &kHTMLHeadingElementWrapperTypeInfo},
      {"h2", &kHTMLHeadingElementWrapperTypeInfo},
      {"h3", &kHTMLHeadingElementWrapperTypeInfo},
      {"h4", &kHTMLHeadingElementWrapperTypeInfo},
      {"h5", &kHTMLHeadingElementWrapperTypeInfo},
      {"h6", &kHTMLHeadingElementWrapperTypeInfo},
      {"ul", &kHTMLUListElementWrapperTypeInfo},
      {"ol", &kHTMLOListElementWrapperTypeInfo},
      {"li", &kHTMLLIElementWrapperTypeInfo},
      {"pre", &kHTMLPreElementWrapperTypeInfo},
      {"listing", &kHTMLPreElementWrapperTypeInfo},
      {"xmp", &kHTMLPreElementWrapperTypeInfo},
      {"br", &kHTMLBRElementWrapperTypeInfo},
      {"hr", &kHTMLHRElementWrapperTypeInfo},
      {"table", &kHTMLTableElementWrapperTypeInfo},
      {"tr", &kHTMLTableRowElementWrapperTypeInfo},
      {"td", &kHTMLTableCellElementWrapperTypeInfo},
      {"th", &kHTMLTableCellElementWrapperTypeInfo},
      {"tbody", &kHTMLTableSectionElementWrapperTypeInfo},
      {"thead", &kHTMLTableSectionElementWrapperTypeInfo},
      {"tfoot", &kHTMLTableSectionElementWrapperTypeInfo},
      {"caption", &kHTMLTableCaptionElementWrapperTypeInfo},
      {"col", &kHTMLTableColElementWrapperTypeInfo},
      {"colgroup", &kHTMLTableColElementWrapperTypeInfo},
      {"label", &kHTMLLabelElementWrapperTypeInfo},
      {"fieldset", &kHTMLFieldSetElementWrapperTypeInfo},
      {"legend", &kHTMLLegendElementWrapperTypeInfo},
      {"meta", &kHTMLMetaElementWrapperTypeInfo},
      {"base", &kHTMLBaseElementWrapperTypeInfo},
      {"blockquote", &kHTMLQuoteElementWrapperTypeInfo},
      {"q", &kHTMLQuoteElementWrapperTypeInfo},
      {"ins", &kHTMLModElementWrapperTypeInfo},
      {"del", &kHTMLModElementWrapperTypeInfo},
      {"menu", &kHTMLMenuElementWrapperTypeInfo},
      {"dl", &kHTMLDListElementWrapperTypeInfo},
      {"data", &kHTMLDataElementWrapperTypeInfo},
      {"time", &kHTMLTimeElementWrapperTypeInfo},
      {"video", &kHTMLVideoElementWrapperTypeInfo},
      {"audio", &kHTMLAudioElementWrapperTypeInfo},
      {"source", &kHTMLSourceElementWrapperTypeInfo},
      {"picture", &kHTMLPictureElementWrapperTypeInfo},
      {"area", &kHTMLAreaElementWrapperTypeInfo},
      {"map", &kHTMLMapElementWrapperTypeInfo},
      {"embed", &kHTMLEmbedElementWrapperTypeInfo},
      {"object", &kHTMLObjectElementWrapperTypeInfo},
      {"param", &kHTMLParamElementWrapperTypeInfo},
      {"progress", &kHTMLProgressElementWrapperTypeInfo},
      {"meter", &kHTMLMeterElementWrapperTypeInfo},
      {"output", &kHTMLOutputElementWrapperTypeInfo},
      {"slot", &kHTMLSlotElementWrapperTypeInfo},
      {"dialog", &kHTMLDialogElementWrapperTypeInfo},
      {"details", &kHTMLDetailsElementWrapperTypeInfo},
      {"optgroup", &kHTMLOptGroupElementWrapperTypeInfo},
      {"datalist", &kHTMLDataListElementWrapperTypeInfo},
  };
  const std::string& tag = localName();
  for (const Entry& e : kEntries) {
    if (tag == e.tag)
      return e.info;
  }
  // Known elements of no interface of their own are HTMLElement (section,
  // nav, b, i, em...); names that are no HTML element are unknown, except
  // valid custom element names.
  static const char* const kPlain[] = {
      "abbr",    "acronym", "address", "article", "aside",   "b",
      "bdi",     "bdo",     "big",     "center",  "cite",    "code",
      "dd",      "dfn",     "dt",      "em",      "figcaption", "figure",
      "footer",  "header",  "hgroup",  "i",       "kbd",     "main",
      "mark",    "nav",     "nobr",    "noembed", "noframes", "noscript",
      "plaintext", "rb",    "rp",      "rt",      "rtc",     "ruby",
      "s",       "samp",    "search",  "section", "small",   "strike",
      "strong",  "sub",     "summary", "sup",     "tt",      "u",
      "var",     "wbr"};
  for (const char* name : kPlain) {
    if (tag == name)
      return &kHTMLElementWrapperTypeInfo;
  }
  // The element's custom element state decides here, not the spelling of its name. Reaching the
  // last return means the tag is in neither table and the element is uncustomized.
  if (custom_element_state() != CustomElementState::kUncustomized)
    return &kHTMLElementWrapperTypeInfo;
  return &kHTMLUnknownElementWrapperTypeInfo;
}

}  // namespace blink
