/*
 * Implements the document node, the root of a DOM tree that also creates nodes and tracks the
 * focused, hovered, active and fullscreen elements. Element creation goes through
 * CreateElementNS() and CreateHTMLElement(), which choose the element class and mark possible
 * custom elements. NodeWillBeRemoved() has to run while the node is still linked, so that ranges,
 * iterators and the tracked elements can let go of the subtree. The client and the window may be
 * absent, and code that uses them tests for that. Destruction has two stages: TakeDownTree() drops
 * children and held references, then the object is deleted once no guard references remain.
 */
#include "blink/renderer/core/dom/document.h"

#include "blink/renderer/core/css/font_face.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_parsing.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/dom/node_traversal_objects.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/svg/svg_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

// The document is passed to its base class as its own document; the base constructor runs before
// the Document members exist, so it must not use them through that pointer.
Document::Document(const GURL& url) : ContainerNode(this), url_(url) {
  // A document is connected by definition.
  connected_ = true;
}

Document::~Document() = default;

scoped_refptr<Document> Document::CreateHTML(const GURL& url) {
  return scoped_refptr<Document>(new Document(url));
}

void Document::Trace(ScriptWrappableVisitor& visitor) const {
  ContainerNode::Trace(visitor);
  visitor.Trace(fonts_.get());
}

FontFaceSet* Document::fonts() {
  if (!fonts_) fonts_ = FontFaceSet::Create(*this);
  return fonts_.get();
}

// Deletes the document when the last guard reference goes, but only if ordinary references are
// gone too and the tree was already taken down. This covers the case where PrepareForDestruction()
// returned false because guards were still held.
void Document::GuardRelease() {
  if (--guard_count_ == 0 && ref_count_for_testing() == 0 && tree_taken_down_)
    delete this;
}

bool Document::PrepareForDestruction(std::vector<Node*>& dying) {
  TakeDownTree();
  // True means the object can go now; false leaves the deletion to the last GuardRelease().
  return guard_count_ == 0;
}

void Document::TakeDownTree() {
  // Makes a second call harmless, as the steps below are meant to run once.
  if (tree_taken_down_)
    return;
  if (fonts_) fonts_->DocumentGone();
  // Nodes of the tree hold guard references; keep this object while they
  // go.
  ++guard_count_;
  // A document going away tells its frame nothing more (its title
  // emptying as the tree goes is not the frame's title).
  client_ = nullptr;
  // Lives until the end of the function, so it also covers RemoveAllChildren() below: disconnected
  // callbacks are dropped rather than queued for elements that are going away.
  CustomElement::SuppressReactionsScope no_reactions;
  focused_ = nullptr;
  hover_ = nullptr;
  active_ = nullptr;
  fullscreen_ = nullptr;
  ClearSelection();
  implementation_ = nullptr;
  adopted_sheets_.Clear();
  current_script_ = nullptr;
  RemoveAllChildren(true);
  template_owner_ = nullptr;
  tree_taken_down_ = true;
  // A plain decrement, not GuardRelease(), which could delete this object while
  // PrepareForDestruction() still has to read the count.
  --guard_count_;
}

// Only the URL and the quirks mode are carried over; the clone starts without children, client or
// window.
scoped_refptr<Node> Document::CloneShallow(Document& document) const {
  scoped_refptr<Document> clone = CreateHTML(url_);
  clone->quirks_mode_ = quirks_mode_;
  return clone;
}

std::string Document::URL() const {
  return url_.is_empty() ? "about:blank" : url_.spec();
}

GURL Document::BaseURL() const {
  const GURL& fallback = fallback_base_url_.is_valid() ? fallback_base_url_
                                                       : url_;
  // Looked for again only when a <base> changed; the href is resolved each
  // time, since history moves the URL without a tree change.
  if (base_href_dirty_) {
    // Cleared before the search, so that finding no base element is remembered too and the tree is
    // not walked again on the next call.
    base_href_dirty_ = false;
    base_href_.reset();
    for (Node* n = firstChild(); n; n = n->NextInPreOrder(this)) {
      if (!n->IsElementNode())
        continue;
      auto* e = static_cast<Element*>(n);
      if (e->IsHTMLNamespace() && e->HasTagName("base")) {
        // A base element without an href is passed over; the first one that has an href ends the
        // search, even if its URL is refused below.
        if (const std::string* href = e->FastGetAttribute("href")) {
          base_href_ = *href;
          break;
        }
      }
    }
  }
  if (base_href_) {
    // Resolved against the fallback, never against an earlier base. If the result is refused, the
    // fallback itself is used, and later base elements are not tried.
    GURL base = ResolveURL(fallback, *base_href_);
    // data: and javascript: bases are refused, as in browsers.
    if (base.is_valid() && !base.SchemeIs("data") &&
        !base.SchemeIs("javascript"))
      return base;
  }
  return fallback;
}

GURL Document::CompleteURL(const std::string& relative) const {
  return ResolveURL(BaseURL(), relative);
}

DocumentType* Document::doctype() const {
  for (Node* n = firstChild(); n; n = n->nextSibling()) {
    if (n->getNodeType() == kDocumentTypeNode)
      return static_cast<DocumentType*>(n);
  }
  return nullptr;
}

Element* Document::documentElement() const {
  // Whatever element comes first counts, html or not, which is why body() checks the tag name
  // itself.
  return firstElementChild();
}

HTMLHeadElement* Document::head() const {
  Element* html = documentElement();
  if (!html)
    return nullptr;
  for (Node* n = html->firstChild(); n; n = n->nextSibling()) {
    if (n->IsElementNode() && static_cast<Element*>(n)->HasTagName("head"))
      return static_cast<HTMLHeadElement*>(n);
  }
  return nullptr;
}

HTMLElement* Document::body() const {
  Element* html = documentElement();
  if (!html || !html->HasTagName("html"))
    return nullptr;
  for (Node* n = html->firstChild(); n; n = n->nextSibling()) {
    if (n->IsElementNode()) {
      Element* e = static_cast<Element*>(n);
      // A frameset stands in for the body; whichever of the two comes first among the children is
      // returned.
      if (e->HasTagName("body") || e->HasTagName("frameset"))
        return static_cast<HTMLElement*>(e);
    }
  }
  return nullptr;
}

namespace {

Element* TitleElement(const Document& document) {
  for (Node* n = document.firstChild(); n; n = n->NextInPreOrder(&document)) {
    if (n->IsElementNode() && static_cast<Element*>(n)->HasTagName("title"))
      return static_cast<Element*>(n);
  }
  return nullptr;
}

}  // namespace

std::string Document::title() const {
  Element* title = TitleElement(*this);
  if (!title)
    return std::string();
  return StripAndCollapseAsciiWhitespace(title->DescendantTextContent());
}

std::string Document::cookie() const {
  return client_ ? client_->GetCookies(*this) : std::string();
}

void Document::setCookie(const std::string& line) {
  if (client_)
    client_->SetCookie(*this, line);
}

void Document::setTitle(const std::string& text) {
  Element* title = TitleElement(*this);
  if (!title) {
    HTMLHeadElement* head_element = head();
    // Without a head there is nowhere to put a new title element, so the call does nothing.
    if (!head_element)
      return;
    scoped_refptr<Element> created = CreateHTMLElement("title");
    IgnoreException es;
    reinterpret_cast<Node*>(head_element)->appendChild(created.get(), es);
    title = created.get();
  }
  title->setTextContent(text);
}

void Document::TitleElementChanged() {
  std::string now = title();
  // The client hears only of a changed result: going from "a b" to "a  b" collapses to the same
  // title and is not reported.
  if (now == last_title_)
    return;
  last_title_ = now;
  if (client_)
    client_->TitleChanged(now);
}

std::string Document::readyState() const {
  switch (ready_state_) {
    case ReadyState::kLoading:
      return "loading";
    case ReadyState::kInteractive:
      return "interactive";
    case ReadyState::kComplete:
      return "complete";
  }
  return "loading";
}

void Document::SetReadyState(ReadyState state) {
  if (state == ready_state_)
    return;
  // Set before the event goes out, so that listeners reading readyState see the new value.
  ready_state_ = state;
  scoped_refptr<Event> event = Event::Create("readystatechange", false, false);
  DispatchEvent(*event);
}

Element* Document::activeElement() const {
  if (focused_ && focused_->isConnected() && &focused_->TreeRoot() == this)
    return focused_.get();
  if (focused_ && focused_->isConnected()) {
    // Retarget to the shadow host in this tree.
    Element* e = focused_.get();
    // Climbs from host to host until one lies in this document's own tree. If an input sits in the
    // shadow tree of B, and B in the shadow tree of A, which is in the document, the result is A.
    while (e && &e->TreeRoot() != this)
      e = e->TreeRoot().OwnerHost();
    if (e)
      return e;
  }
  // With nothing focused the body is reported, or the root element when there is no body.
  return body() ? static_cast<Element*>(body()) : documentElement();
}

EventTarget* Document::GetParentForEvent(Event& event) {
  // Events go on from the document to the window, except "load", which stops here.
  if (event.type() == "load" || !window_)
    return nullptr;
  return window_;
}

namespace {

void FireFocusEvent(Element& target, const char* type, bool bubbles,
                    Element* related) {
  FocusEventInit init;
  init.bubbles = bubbles;
  // Composed events cross shadow boundaries, so listeners outside a shadow tree also hear of focus
  // moving within it.
  init.composed = true;
  init.related_target = related;
  scoped_refptr<FocusEvent> event = FocusEvent::Create(type, init);
  event->SetTrusted(true);
  target.DispatchEvent(*event);
}

}  // namespace

void Document::SetFocusedElement(Element* element, bool by_pointer) {
  if (element == focused_.get() || changing_focus_)
    return;
  // Listeners of the focus events may move focus again; that waits until
  // this change is done.
  changing_focus_ = true;
  // References are held to both elements, because the listeners called below may remove either
  // from the tree.
  scoped_refptr<Element> old = focused_;
  scoped_refptr<Element> next(element);
  if (old) {
    old->SetStateFlag(kStateFocus, false);
    old->SetStateFlag(kStateFocusVisible, false);
    // Cleared before blur is sent, so a listener that asks for activeElement no longer gets the
    // old element.
    focused_ = nullptr;
    FireFocusEvent(*old, "blur", false, next.get());
    FireFocusEvent(*old, "focusout", true, next.get());
  }
  // Tested only now, after the blur listeners have run, since they may have disconnected the
  // element or moved it to another document. If it fails, the document is left with nothing
  // focused.
  if (next && next->isConnected() && &next->GetDocument() == this) {
    focused_ = next;
    next->SetStateFlag(kStateFocus, true);
    next->SetStateFlag(kStateFocusVisible, !by_pointer);
    FireFocusEvent(*next, "focus", false, old.get());
    FireFocusEvent(*next, "focusin", true, old.get());
  }
  changing_focus_ = false;
  // Reports focused_ rather than next: the new element may have been refused above, or a focus
  // listener may have removed it.
  if (client_)
    client_->FocusChanged(old.get(), focused_.get());
}

void Document::SetHoverElement(Element* element) {
  // The hovered element and its ancestors match :hover.
  for (Element* e = hover_.get(); e; e = e->parentElement())
    e->SetStateFlag(kStateHover, false);
  // The old chain was cleared using the parent links as they are now, so this must be called
  // before the hovered element is unlinked. Ancestors common to both chains lose the flag and
  // regain it below.
  hover_ = element;
  for (Element* e = element; e; e = e->parentElement())
    e->SetStateFlag(kStateHover, true);
}

void Document::SetActiveElement(Element* element) {
  // Works like SetHoverElement(): the old chain is cleared first, and a null element leaves
  // nothing active.
  for (Element* e = active_.get(); e; e = e->parentElement())
    e->SetStateFlag(kStateActive, false);
  active_ = element;
  for (Element* e = element; e; e = e->parentElement())
    e->SetStateFlag(kStateActive, true);
}

bool Document::hasFocus() const {
  return window_ != nullptr;
}

// --- factories -----------------------------------------------------------------

scoped_refptr<Element> Document::createElement(const std::string& name,
                                               ExceptionState& es) {
  if (!IsValidName(name)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                         "The tag name provided ('" + name +
                             "') is not a valid name.");
    return nullptr;
  }
  // Lower-cased here, so "DIV" creates a div; createElementNS() keeps the case it is given.
  scoped_refptr<Element> element = CreateHTMLElement(AsciiLower(name));
  return element;
}

scoped_refptr<Element> Document::createElementNS(
    const std::optional<std::string>& ns_arg,
    const std::string& qualified_name, ExceptionState& es) {
  // A null namespace and an empty one are treated alike from here on.
  std::string ns = ns_arg.value_or("");
  std::string prefix, local;
  if (!ValidateAndExtract(ns, qualified_name, &prefix, &local, es))
    return nullptr;
  return CreateElementNS(ns, local, prefix);
}

scoped_refptr<Element> Document::CreateHTMLElement(
    const std::string& local_name) {
  scoped_refptr<Element> element = CreateHTMLElementForTag(*this, local_name);
  if (CustomElement::IsValidName(local_name)) {
    // The element is only marked here. Its upgrade is queued later, by Define() when a matching
    // definition arrives or by EnqueueConnected() when the element is inserted.
    element->SetCustomElementState(CustomElementState::kUndefined);
  }
  return element;
}

scoped_refptr<Element> Document::CreateElementNS(const std::string& ns,
                                                 const std::string& local_name,
                                                 const std::string& prefix) {
  if (ns == kHTMLNamespace && prefix.empty())
    return CreateHTMLElement(local_name);
  if (ns == kHTMLNamespace) {
    // CreateHTMLElementForTag() takes no prefix, so it is filled in afterwards.
    scoped_refptr<Element> e = CreateHTMLElementForTag(*this, local_name);
    e->prefix_ = prefix;
    return e;
  }
  if (ns == kSVGNamespace)
    return SVGElement::Create(*this, local_name, prefix);
  return Element::Create(*this, local_name, ns, prefix);
}

scoped_refptr<Text> Document::createTextNode(const std::string& data) {
  return Text::Create(*this, data);
}

scoped_refptr<Comment> Document::createComment(const std::string& data) {
  return Comment::Create(*this, data);
}

scoped_refptr<DocumentFragment> Document::createDocumentFragment() {
  return DocumentFragment::Create(*this);
}

scoped_refptr<Event> Document::createEvent(const std::string& name,
                                           ExceptionState& es) {
  std::string lower = AsciiLower(name);
  // Names are matched without regard to case and several are aliases: "HTMLEvents" and "Events"
  // both give a plain Event.
  scoped_refptr<Event> event;
  if (lower == "event" || lower == "events" || lower == "htmlevents" ||
      lower == "svgevents") {
    event = Event::Create("");
  } else if (lower == "customevent") {
    event = CustomEvent::Create("", {});
  } else if (lower == "uievent" || lower == "uievents") {
    event = UIEvent::Create("", {});
  } else if (lower == "mouseevent" || lower == "mouseevents") {
    event = MouseEvent::Create("", {});
  } else if (lower == "keyboardevent") {
    event = KeyboardEvent::Create("", {});
  } else if (lower == "focusevent") {
    event = FocusEvent::Create("", {});
  } else if (lower == "messageevent") {
    event = MessageEvent::Create("", {});
  } else if (lower == "hashchangeevent") {
    event = HashChangeEvent::Create("", {});
  } else {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "The provided event type ('" + name +
                             "') is invalid.");
    return nullptr;
  }
  // The event was created with an empty type; under the DOM standard it has to be initialized by
  // script before it can be dispatched.
  event->MarkUninitialized();
  return event;
}

scoped_refptr<Node> Document::importNode(Node* node, bool deep,
                                         ExceptionState& es) {
  if (!node) {
    es.ThrowTypeError("parameter 1 is not of type 'Node'.");
    return nullptr;
  }
  if (node->IsDocumentNode() || node->IsShadowRoot()) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "The node provided is a document or shadow root, "
                         "which may not be imported.");
    return nullptr;
  }
  // The original stays where it is; only the copy is moved to this document, and AdoptNode() does
  // nothing if it already belongs here.
  scoped_refptr<Node> clone = node->cloneNode(deep, es);
  if (clone)
    AdoptNode(*clone);
  return clone;
}

Node* Document::adoptNode(Node* node, ExceptionState& es) {
  if (!node) {
    es.ThrowTypeError("parameter 1 is not of type 'Node'.");
    return nullptr;
  }
  if (node->IsDocumentNode()) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "The node provided is of type '#document', which "
                         "may not be adopted.");
    return nullptr;
  }
  if (node->IsShadowRoot()) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "The node provided is a shadow root, which may not "
                         "be adopted.");
    return nullptr;
  }
  // Detached first, since a node must not sit in a tree of one document while belonging to
  // another. This also happens when the node is already in this document, so adopting always takes
  // it out of its parent.
  if (ContainerNode* parent = node->parentNode())
    parent->removeChild(node, es);
  AdoptNode(*node);
  return node;
}

void Document::AdoptNode(Node& node) {
  if (&node.GetDocument() == this)
    return;
  node.SetDocumentRecursively(*this);
}

Element* Document::getElementById(const std::string& id) const {
  // An empty id finds nothing, even if an element has an empty id attribute, which
  // FindElementById() would match.
  if (id.empty())
    return nullptr;
  return FindElementById(id);
}

scoped_refptr<HTMLCollection> Document::CachedCollection(
    int kind, const std::string& key) {
  HTMLCollection::Filter filter;
  switch (kind) {
    case 0:
      filter = [](const Element& e) { return e.HasTagName("form"); };
      break;
    case 1:
      filter = [](const Element& e) { return e.HasTagName("img"); };
      break;
    case 2:
      filter = [](const Element& e) {
        return (e.HasTagName("a") || e.HasTagName("area")) &&
               e.FastHasAttribute("href");
      };
      break;
    case 3:
      filter = [](const Element& e) { return e.HasTagName("script"); };
      break;
    default: {
      // Strips the prefix that getElementsByName() put on: "name" and the \x01 separator make 5
      // characters, so the key for "q" yields "q" again. Other kinds must therefore have a case of
      // their own above.
      std::string name = key.substr(5);
      filter = [name](const Element& e) {
        const std::string* n = e.FastGetAttribute("name");
        return e.IsHTMLNamespace() && n && *n == name;
      };
    }
  }
  return HTMLCollection::Create(*this, HTMLCollection::Scope::kDescendants,
                                std::move(filter), key);
}

scoped_refptr<HTMLCollection> Document::forms() {
  return CachedCollection(0, "\x01forms");
}
scoped_refptr<HTMLCollection> Document::images() {
  return CachedCollection(1, "\x01images");
}
scoped_refptr<HTMLCollection> Document::links() {
  return CachedCollection(2, "\x01links");
}
scoped_refptr<HTMLCollection> Document::scripts() {
  return CachedCollection(3, "\x01scripts");
}
scoped_refptr<HTMLCollection> Document::getElementsByName(
    const std::string& name) {
  return CachedCollection(4, "name\x01" + name);
}

Document& Document::EnsureTemplateContentsOwner() {
  // An owner document serves as its own owner, so templates nested inside template contents share
  // one document instead of creating a chain of them.
  if (is_template_owner_)
    return *this;
  if (!template_owner_) {
    template_owner_ = CreateHTML(GURL());
    template_owner_->is_template_owner_ = true;
  }
  return *template_owner_;
}

void Document::DomTreeChanged() {
  ++dom_tree_version_;
}

void Document::ScheduleLayoutUpdate() {
  // While an update is pending, further requests are absorbed, so the client is told once however
  // many changes come in.
  if (layout_scheduled_)
    return;
  layout_scheduled_ = true;
  if (client_)
    client_->LayoutInvalidated();
}

void Document::NodeWillBeRemoved(Node& node) {
  Range::NodeWillBeRemoved(node);
  NodeIterator::NodeWillBeRemoved(node);
  // Node.contains() counts the node itself, so removing the tracked element and removing one of
  // its ancestors are handled alike.
  auto inside = [&](Element* e) { return e && node.contains(e); };
  if (inside(focused_.get())) {
    Element* old = focused_.get();
    old->SetStateFlag(kStateFocus, false);
    old->SetStateFlag(kStateFocusVisible, false);
    // Keeps the element alive for the client call below, after focused_ has given up its
    // reference. Unlike SetFocusedElement(), this path fires no blur or focusout events.
    scoped_refptr<Element> protect = focused_;
    focused_ = nullptr;
    if (client_)
      client_->FocusChanged(old, nullptr);
  }
  if (inside(fullscreen_.get())) {
    // Moving the reference out leaves fullscreen_ null before the client is called, while old
    // keeps the element alive for that call.
    scoped_refptr<Element> old = std::move(fullscreen_);
    old->SetStateFlag(kStateFullscreen, false);
    if (client_) client_->FullscreenElementRemoved(*old);
  }
  // Hover passes to the parent of the removed node: with the pointer on a span in a removed div,
  // the section around the div becomes the hovered element. The parent links are still intact
  // here, so the flags of the old chain are cleared correctly.
  if (inside(hover_.get()))
    SetHoverElement(node.parentNode() && node.parentNode()->IsElementNode()
                        ? static_cast<Element*>(node.parentNode())
                        : nullptr);
  // The active element, by contrast, is not handed to the parent; the whole chain loses the flag.
  if (inside(active_.get()))
    SetActiveElement(nullptr);
}

void Document::ChildrenChanged() {}

void Document::SetDOMWindow(LocalDOMWindow* window) {
  window_ = window;
  // The selection's range may hold this document: let it go with the window.
  if (!window)
    ClearSelection();
}

DOMSelection* Document::GetSelection() {
  // A document without a window has no selection; with one, the object is created on first use and
  // then reused.
  if (!window_)
    return nullptr;
  if (!selection_)
    selection_ = DOMSelection::Create(*this);
  return selection_.get();
}

DOMImplementation* Document::implementation() {
  if (!implementation_)
    implementation_ = DOMImplementation::Create(*this);
  return implementation_.get();
}

void Document::ClearSelection() {
  // Moved out first, so selection_ is already null while Clear() runs and the local reference
  // keeps the object alive until it returns.
  if (scoped_refptr<DOMSelection> selection = std::move(selection_))
    selection->Clear();
}

Element* Document::currentScript() const {
  return current_script_.get();
}

void Document::SetCurrentScript(Element* script) {
  current_script_ = script;
}

}  // namespace blink
