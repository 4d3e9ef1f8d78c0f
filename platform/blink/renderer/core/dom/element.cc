/*
 * Implements elements: their attributes, the objects scripts use to see them, markup insertion,
 * shadow roots, focus, cloning and Attr nodes. Attributes live in one vector. Script setters find
 * an index and go through ChangeAttribute, AppendAttribute or RemoveAttributeAt, which queue the
 * mutation record and custom element callback, alter the vector, and then call AttributeChanged.
 * That method brings handlers, class names, views and style up to date. Attr nodes and views are
 * made on demand and held here by plain pointers, so they must unregister when they die.
 */
#include "blink/renderer/core/dom/element.h"

#include <algorithm>

#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/css/selector_query.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/dom_token_list.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "blink/renderer/core/html/serializer/html_serializer.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {
// The largest size_t, which cannot be the index of a real attribute.
constexpr size_t kNotFound = static_cast<size_t>(-1);

// One hook for each thread, so it has to be set on the thread whose elements should use it. While
// it is null, handler attributes are stored like others.
thread_local Element::HandlerAttributeHook g_handler_attribute_hook = nullptr;

// The event types whose on* content attributes are handlers.
bool IsHandlerAttribute(const std::string& name) {
  static const char* const kTypes[] = {
      "abort", "auxclick", "beforeinput", "blur", "cancel", "change", "click",
      "close", "contextmenu", "copy", "cut", "dblclick", "drag", "dragend",
      "dragenter", "dragleave", "dragover", "dragstart", "drop", "error",
      "focus", "focusin", "focusout", "input", "invalid", "keydown",
      "keypress", "keyup", "load", "mousedown", "mouseenter", "mouseleave",
      "mousemove", "mouseout", "mouseover", "mouseup", "paste", "pointerdown",
      "pointermove", "pointerup", "pointercancel", "pointerover",
      "pointerout", "pointerenter", "pointerleave", "reset", "resize",
      "scroll", "select", "submit", "toggle", "transitionend",
      "animationend", "wheel"};
  // The size check refuses a bare "on" and makes the two index reads valid. The comparison is
  // exact, so the name must already be in lower case: "onclick" matches "click" from offset 2.
  if (name.size() < 3 || name[0] != 'o' || name[1] != 'n')
    return false;
  for (const char* type : kTypes) {
    if (name.compare(2, std::string::npos, type) == 0)
      return true;
  }
  return false;
}
}  // namespace

void Element::SetHandlerAttributeHook(HandlerAttributeHook hook) {
  g_handler_attribute_hook = hook;
}

// The value is not compared, because it may change while an Attr node goes on standing for the
// same attribute.
bool Attribute::Matches(const Attr& attr) const {
  return attr.localName() == local_name &&
         attr.namespaceURI() == namespace_uri && attr.prefix() == prefix;
}

Element::Element(Document& document, std::string local_name,
                 std::string namespace_uri, std::string prefix)
    : ContainerNode(&document),
      local_name_(std::move(local_name)),
      namespace_uri_(std::move(namespace_uri)),
      prefix_(std::move(prefix)),
      is_html_namespace_(namespace_uri_ == kHTMLNamespace) {}

// Attr nodes and the attribute views hold a reference to their element, so
// none of them is left when it goes; each clears its pointer here instead.
Element::~Element() = default;

scoped_refptr<Element> Element::Create(Document& document,
                                       std::string local_name,
                                       std::string namespace_uri,
                                       std::string prefix) {
  return scoped_refptr<Element>(new Element(document, std::move(local_name),
                                            std::move(namespace_uri),
                                            std::move(prefix)));
}

// Attr nodes and the class list visit their element in turn, so the visitor can follow the links
// both ways. Views that were not asked for are null and are skipped.
void Element::Trace(ScriptWrappableVisitor& visitor) const {
  ContainerNode::Trace(visitor);
  for (Attr* attr : attr_nodes_)
    visitor.Trace(attr);
  if (attributes_map_)
    visitor.Trace(attributes_map_);
  if (class_list_)
    visitor.Trace(class_list_);
  if (inline_style_)
    visitor.Trace(inline_style_);
  if (dataset_)
    visitor.Trace(dataset_);
  if (ce_definition_)
    ce_definition_->Trace(visitor);
}

bool Element::PrepareForDestruction(std::vector<Node*>& dying) {
  if (shadow_root_) {
    // The root is told first that its host is going, as script may still hold the root and ask for
    // its host.
    shadow_root_->DetachHost();
    // release() takes the reference out of the smart pointer so that it is not dropped a second
    // time when the members are destroyed. A root for which ReleaseWithoutDispose() returns true
    // is left to the caller through `dying`.
    Node* root = shadow_root_.release();
    if (root->ReleaseWithoutDispose())
      dying.push_back(root);
  }
  return true;
}

std::string Element::tagName() const {
  std::string qualified =
      prefix_.empty() ? local_name_ : prefix_ + ":" + local_name_;
  // HTML elements report upper case, prefix included, so "body" gives "BODY"; elements of other
  // namespaces keep their spelling.
  if (is_html_namespace_)
    return AsciiUpper(qualified);
  return qualified;
}

// --- attributes ------------------------------------------------------------

std::string Element::AdjustedName(const std::string& name) const {
  return is_html_namespace_ ? AsciiLower(name) : name;
}

// Finds the first attribute whose prefix and local name together spell the text. Two attributes
// may share that spelling in different namespaces, and then the earlier one wins.
size_t Element::FindAttribute(std::string_view qualified_name) const {
  for (size_t i = 0; i < attributes_.size(); ++i) {
    const Attribute& a = attributes_[i];
    // Without a prefix the local name is the whole qualified name, so the common case builds no
    // string.
    if (a.prefix.empty()) {
      if (a.local_name == qualified_name)
        return i;
    } else if (a.QualifiedName() == qualified_name) {
      return i;
    }
  }
  return kNotFound;
}

size_t Element::FindAttributeNS(const std::string& ns,
                                std::string_view local_name) const {
  for (size_t i = 0; i < attributes_.size(); ++i) {
    if (attributes_[i].namespace_uri == ns &&
        attributes_[i].local_name == local_name)
      return i;
  }
  return kNotFound;
}

// Looks at attributes without a namespace and does not change the case of `name`. The pointer
// leads into the vector, so it must not be kept across a change of the attributes.
const std::string* Element::FastGetAttribute(std::string_view name) const {
  for (const Attribute& a : attributes_) {
    if (a.local_name == name && a.namespace_uri.empty())
      return &a.value;
  }
  return nullptr;
}

std::vector<std::string> Element::getAttributeNames() const {
  std::vector<std::string> names;
  for (const Attribute& a : attributes_)
    names.push_back(a.QualifiedName());
  return names;
}

std::optional<std::string> Element::getAttribute(
    const std::string& name) const {
  // On HTML elements the name is lowered first, so getAttribute("ID") finds "id".
  size_t i = FindAttribute(AdjustedName(name));
  if (i == kNotFound)
    return std::nullopt;
  return attributes_[i].value;
}

std::optional<std::string> Element::getAttributeNS(
    const std::optional<std::string>& ns, const std::string& local_name) const {
  size_t i = FindAttributeNS(ns.value_or(""), local_name);
  if (i == kNotFound)
    return std::nullopt;
  return attributes_[i].value;
}

bool Element::hasAttribute(const std::string& name) const {
  return FindAttribute(AdjustedName(name)) != kNotFound;
}

bool Element::hasAttributeNS(const std::optional<std::string>& ns,
                             const std::string& local_name) const {
  return FindAttributeNS(ns.value_or(""), local_name) != kNotFound;
}

// Gives an existing attribute a new value, keeping its place, prefix and namespace. The old value
// is not compared with the new one, so setting the same value again still makes a record and a
// callback.
void Element::ChangeAttribute(size_t index, const std::string& value) {
  // This refers into the vector: nothing called before the assignment below may add or remove
  // attributes.
  Attribute& a = attributes_[index];
  std::optional<std::string> old = a.value;
  std::string name = a.local_name, ns = a.namespace_uri;
  // The record carries the old value, and an attribute without a namespace is reported with null,
  // not "".
  MutationObserver::QueueAttribute(
      *this, name, ns.empty() ? std::nullopt : std::optional<std::string>(ns),
      old);
  CustomElement::EnqueueAttributeChanged(*this, name, ns, old, value);
  a.value = value;
  AttributeChanged(name, ns, old, value);
}

void Element::AppendAttribute(Attribute attribute) {
  // The parts are copied because `attribute` is moved into the vector before AttributeChanged
  // needs them.
  std::string name = attribute.local_name, ns = attribute.namespace_uri;
  std::string value = attribute.value;
  MutationObserver::QueueAttribute(
      *this, name, ns.empty() ? std::nullopt : std::optional<std::string>(ns),
      std::nullopt);
  CustomElement::EnqueueAttributeChanged(*this, name, ns, std::nullopt, value);
  attributes_.push_back(std::move(attribute));
  AttributeChanged(name, ns, std::nullopt, value);
}

void Element::RemoveAttributeAt(size_t index) {
  // A copy, since the entry is erased before its name and value are used for the last time.
  Attribute removed = attributes_[index];
  MutationObserver::QueueAttribute(
      *this, removed.local_name,
      removed.namespace_uri.empty()
          ? std::nullopt
          : std::optional<std::string>(removed.namespace_uri),
      removed.value);
  CustomElement::EnqueueAttributeChanged(*this, removed.local_name,
                                         removed.namespace_uri, removed.value,
                                         std::nullopt);
  // An Attr node that script may still hold is cut loose with the last value, so it goes on
  // answering value() after the attribute is gone. There is one node at most for an attribute, as
  // EnsureAttr reuses it.
  for (auto it = attr_nodes_.begin(); it != attr_nodes_.end(); ++it) {
    if (removed.Matches(**it)) {
      Attr* attr = *it;
      attr_nodes_.erase(it);
      attr->Detach(removed.value);
      break;
    }
  }
  attributes_.erase(attributes_.begin() + static_cast<long>(index));
  // Comes after the erase, so that code reached from here no longer finds the attribute.
  AttributeChanged(removed.local_name, removed.namespace_uri, removed.value,
                   std::nullopt);
}

void Element::setAttribute(const std::string& name, const std::string& value,
                           ExceptionState& es) {
  if (!IsValidName(name)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                         "'" + name + "' is not a valid attribute name.");
    return;
  }
  std::string adjusted = AdjustedName(name);
  // The search is by qualified name, so an existing prefixed attribute such as "xlink:href" is
  // changed in place and keeps its namespace. A name that is not found is stored whole as a local
  // name, even with a colon in it.
  size_t i = FindAttribute(adjusted);
  if (i == kNotFound)
    AppendAttribute({adjusted, "", "", value});
  else
    ChangeAttribute(i, value);
}

// For callers inside the engine: the name is neither checked nor lowered, so it must be given in
// its stored form. Records and callbacks are still queued.
void Element::SetAttributeInternal(const std::string& name,
                                   const std::string& value) {
  size_t i = FindAttributeNS("", name);
  if (i == kNotFound)
    AppendAttribute({name, "", "", value});
  else
    ChangeAttribute(i, value);
}

void Element::RemoveAttributeInternal(const std::string& name) {
  size_t i = FindAttributeNS("", name);
  if (i != kNotFound)
    RemoveAttributeAt(i);
}

void Element::setAttributeNS(const std::optional<std::string>& ns_arg,
                             const std::string& qualified_name,
                             const std::string& value, ExceptionState& es) {
  std::string ns = ns_arg.value_or("");
  std::string prefix, local;
  if (!ValidateAndExtract(ns, qualified_name, &prefix, &local, es))
    return;
  // The prefix plays no part in the search. Setting "b:x" where "a:x" exists in the same namespace
  // changes the value and leaves the prefix "a".
  size_t i = FindAttributeNS(ns, local);
  if (i == kNotFound)
    AppendAttribute({local, prefix, ns, value});
  else
    ChangeAttribute(i, value);
}

void Element::removeAttribute(const std::string& name) {
  size_t i = FindAttribute(AdjustedName(name));
  if (i != kNotFound)
    RemoveAttributeAt(i);
}

void Element::removeAttributeNS(const std::optional<std::string>& ns,
                                const std::string& local_name) {
  size_t i = FindAttributeNS(ns.value_or(""), local_name);
  if (i != kNotFound)
    RemoveAttributeAt(i);
}

bool Element::toggleAttribute(const std::string& name,
                              std::optional<bool> force, ExceptionState& es) {
  if (!IsValidName(name)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                         "'" + name + "' is not a valid attribute name.");
    return false;
  }
  std::string adjusted = AdjustedName(name);
  size_t i = FindAttribute(adjusted);
  if (i == kNotFound) {
    // An absent attribute is added, with an empty value, unless `force` is false; a present one is
    // removed below unless `force` is true. The result tells whether the attribute is there
    // afterwards.
    if (!force.has_value() || *force) {
      AppendAttribute({adjusted, "", "", ""});
      return true;
    }
    return false;
  }
  if (!force.has_value() || !*force) {
    RemoveAttributeAt(i);
    return false;
  }
  return true;
}

// Adds attributes without mutation records or attribute callbacks, which suits new elements;
// CloneShallow uses it too. Derived state such as the class names is still updated.
void Element::ParserSetAttributes(std::vector<Attribute> attributes) {
  for (Attribute& a : attributes) {
    // The first of two attributes with the same namespace and name wins, and one that the element
    // already has is not overwritten.
    if (FindAttributeNS(a.namespace_uri, a.local_name) != kNotFound)
      continue;
    std::string name = a.local_name, ns = a.namespace_uri, value = a.value;
    attributes_.push_back(std::move(a));
    AttributeChanged(name, ns, std::nullopt, value);
  }
}

scoped_refptr<NamedNodeMap> Element::attributes() {
  // The same object is returned for as long as something holds it, so script sees one identity.
  // The member takes no reference of its own; the returned pointer does.
  if (!attributes_map_)
    attributes_map_ = new NamedNodeMap(*this);
  return scoped_refptr<NamedNodeMap>(attributes_map_);
}

scoped_refptr<Attr> Element::EnsureAttr(size_t index) {
  const Attribute& a = attributes_[index];
  // Reuses a living node, so that asking twice for the same attribute gives the same object. The
  // list holds plain pointers, and ~Attr takes its own entry out.
  for (Attr* attr : attr_nodes_) {
    if (a.Matches(*attr))
      return scoped_refptr<Attr>(attr);
  }
  scoped_refptr<Attr> attr(new Attr(*this, a));
  attr_nodes_.push_back(attr.get());
  return attr;
}

scoped_refptr<Attr> Element::getAttributeNode(const std::string& name) {
  size_t i = FindAttribute(AdjustedName(name));
  return i == kNotFound ? nullptr : EnsureAttr(i);
}

// Brings state derived from attributes in line after the vector has changed. A null new value
// means that the attribute was removed.
void Element::AttributeChanged(const std::string& local_name,
                               const std::string& ns,
                               const std::optional<std::string>& old_value,
                               const std::optional<std::string>& new_value) {
  if (!ns.empty())
    return;
  // The hook gets the event type without "on", for example "click" for "onclick", and null on
  // removal, so that it can drop the handler.
  if (is_html_namespace_ && g_handler_attribute_hook &&
      IsHandlerAttribute(local_name))
    g_handler_attribute_hook(*this, local_name.substr(2), new_value);
  if (local_name == "class") {
    // Kept split so that HasClass need not parse the attribute for each question. Repeated names
    // stay in this list; the script-visible class list drops them itself.
    class_names_ = new_value ? SplitOnAsciiWhitespace(*new_value)
                             : std::vector<std::string>();
    if (class_list_)
      class_list_->AttributeChanged();
  } else if (local_name == "style") {
    // An inline style object exists once script has asked for it. Until then there is nothing to
    // keep in step, and a removed attribute counts as empty text.
    if (inline_style_)
      inline_style_->AttributeChanged(new_value.value_or(""));
  }
  GetDocument().DomTreeChanged();
  GetDocument().ElementTreeChanged();
  SetNeedsStyleRecalc();
}

std::string Element::id() const {
  const std::string* v = FastGetAttribute("id");
  return v ? *v : std::string();
}

std::string Element::className() const {
  const std::string* v = FastGetAttribute("class");
  return v ? *v : std::string();
}

bool Element::HasClass(std::string_view name) const {
  for (const std::string& c : class_names_) {
    if (c == name)
      return true;
  }
  return false;
}

scoped_refptr<DOMTokenList> Element::classList() {
  if (!class_list_)
    class_list_ = new DOMTokenList(*this, "class");
  return scoped_refptr<DOMTokenList>(class_list_);
}

scoped_refptr<CSSStyleDeclaration> Element::style() {
  if (!inline_style_)
    inline_style_ = new CSSStyleDeclaration(*this);
  return scoped_refptr<CSSStyleDeclaration>(inline_style_);
}

scoped_refptr<DOMStringMap> Element::dataset() {
  if (!dataset_)
    dataset_ = new DOMStringMap(*this);
  return scoped_refptr<DOMStringMap>(dataset_);
}

void Element::InlineStyleChanged() {
  SetNeedsStyleRecalc();
}

Element* Element::previousElementSibling() const {
  // Text and comments between elements are passed over, so the walk may take several steps.
  for (Node* n = previousSibling(); n; n = n->previousSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

Element* Element::nextElementSibling() const {
  for (Node* n = nextSibling(); n; n = n->nextSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

// --- selectors ---------------------------------------------------------------

bool Element::matches(const std::string& selectors, ExceptionState& es) {
  const SelectorQuery* query = SelectorQuery::Get(selectors, es);
  if (!query)
    return false;
  return query->Matches(*this);
}

Element* Element::closest(const std::string& selectors, ExceptionState& es) {
  const SelectorQuery* query = SelectorQuery::Get(selectors, es);
  if (!query)
    return nullptr;
  return query->Closest(*this);
}

// --- markup ------------------------------------------------------------------

std::string Element::innerHTML() const {
  return SerializeChildren(*this);
}

scoped_refptr<DocumentFragment> Element::ParseFragment(
    const std::string& markup, ExceptionState& es) {
  return HTMLParser::ParseFragment(markup, *this);
}

void Element::setInnerHTML(const std::string& markup, ExceptionState& es) {
  scoped_refptr<DocumentFragment> fragment = ParseFragment(markup, es);
  if (!fragment)
    return;
  ContainerNode* target = this;
  // The children of a template belong to its content fragment and not to the element, so the new
  // markup goes there.
  if (HasTagName("template"))
    target = static_cast<HTMLTemplateElement*>(this)->content();
  target->ReplaceAll(std::move(fragment));
}

std::string Element::outerHTML() const {
  return SerializeNode(*this);
}

void Element::setOuterHTML(const std::string& markup, ExceptionState& es) {
  // Without a parent there is no place to put the result, and the call does nothing, without an
  // exception.
  ContainerNode* parent = parentNode();
  if (!parent)
    return;
  if (parent->IsDocumentNode()) {
    es.ThrowDOMException(DOMExceptionCode::kNoModificationAllowedError,
                         "This element's parent is of type '#document', "
                         "which is not an element node.");
    return;
  }
  scoped_refptr<Element> context;
  if (parent->IsDocumentFragment()) {
    // A fragment is not an element and cannot be the context of the parser, so a new body element,
    // not put in the tree, stands in for it.
    context = GetDocument().CreateHTMLElement("body");
  } else {
    // The cast holds because documents and fragments, the other kinds of parent, were dealt with
    // above.
    context = static_cast<Element*>(parent);
  }
  scoped_refptr<DocumentFragment> fragment =
      HTMLParser::ParseFragment(markup, *context);
  parent->replaceChild(fragment.get(), this, es);
}

namespace {

enum class Where { kBeforeBegin, kAfterBegin, kBeforeEnd, kAfterEnd, kBad };

Where ParseWhere(const std::string& where) {
  if (EqualIgnoringAsciiCase(where, "beforebegin"))
    return Where::kBeforeBegin;
  if (EqualIgnoringAsciiCase(where, "afterbegin"))
    return Where::kAfterBegin;
  if (EqualIgnoringAsciiCase(where, "beforeend"))
    return Where::kBeforeEnd;
  if (EqualIgnoringAsciiCase(where, "afterend"))
    return Where::kAfterEnd;
  return Where::kBad;
}

void ThrowBadWhere(const std::string& where, ExceptionState& es) {
  es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                       "The value provided ('" + where +
                           "') is not one of 'beforeBegin', 'afterBegin', "
                           "'beforeEnd', or 'afterEnd'.");
}

// Puts `node` at one of four places around or in `element`. The two outer places need a parent;
// without one the result is null and no exception is thrown.
Node* InsertAdjacent(Element& element, Where where, Node* node,
                     ExceptionState& es) {
  switch (where) {
    case Where::kBeforeBegin:
      if (!element.parentNode())
        return nullptr;
      return element.parentNode()->insertBefore(node, &element, es);
    case Where::kAfterBegin:
      return element.insertBefore(node, element.firstChild(), es);
    case Where::kBeforeEnd:
      return element.appendChild(node, es);
    case Where::kAfterEnd:
      if (!element.parentNode())
        return nullptr;
      // With no next sibling the reference node is null, which for insertBefore means the end of
      // the parent.
      return element.parentNode()->insertBefore(node, element.nextSibling(),
                                                es);
    case Where::kBad:
      break;
  }
  return nullptr;
}

}  // namespace

void Element::insertAdjacentHTML(const std::string& where_text,
                                 const std::string& markup,
                                 ExceptionState& es) {
  Where where = ParseWhere(where_text);
  if (where == Where::kBad) {
    ThrowBadWhere(where_text, es);
    return;
  }
  scoped_refptr<Element> context;
  // The parsing context is the element that will be the parent of the new nodes: the parent for
  // the outer places, this element for the inner ones.
  if (where == Where::kBeforeBegin || where == Where::kAfterEnd) {
    ContainerNode* parent = parentNode();
    if (!parent || parent->IsDocumentNode()) {
      es.ThrowDOMException(DOMExceptionCode::kNoModificationAllowedError,
                           "The element has no parent.");
      return;
    }
    // Under a fragment the context stays null and is replaced by a body element below.
    if (parent->IsElementNode())
      context = static_cast<Element*>(parent);
  } else {
    context = this;
  }
  // Parsing with html as the context would make head and body elements around the markup, so body
  // takes its place.
  if (!context || (context->IsHTMLNamespace() &&
                   context->localName() == "html")) {
    context = GetDocument().CreateHTMLElement("body");
  }
  scoped_refptr<DocumentFragment> fragment =
      HTMLParser::ParseFragment(markup, *context);
  InsertAdjacent(*this, where, fragment.get(), es);
}

Element* Element::insertAdjacentElement(const std::string& where_text,
                                        Element* element,
                                        ExceptionState& es) {
  Where where = ParseWhere(where_text);
  if (where == Where::kBad) {
    ThrowBadWhere(where_text, es);
    return nullptr;
  }
  if (!element) {
    es.ThrowTypeError("parameter 2 is not of type 'Element'.");
    return nullptr;
  }
  Node* result = InsertAdjacent(*this, where, element, es);
  // Null without an exception means that an outer place was asked for on an element without a
  // parent.
  return result ? element : nullptr;
}

void Element::insertAdjacentText(const std::string& where_text,
                                 const std::string& text,
                                 ExceptionState& es) {
  Where where = ParseWhere(where_text);
  if (where == Where::kBad) {
    ThrowBadWhere(where_text, es);
    return;
  }
  scoped_refptr<Text> node = GetDocument().createTextNode(text);
  InsertAdjacent(*this, where, node.get(), es);
}

// --- shadow roots --------------------------------------------------------------

ShadowRoot* Element::attachShadow(const std::string& mode,
                                  ExceptionState& es) {
  static const char* const kValidHosts[] = {
      "article", "aside", "blockquote", "body", "div",     "footer",
      "h1",      "h2",    "h3",         "h4",   "h5",      "h6",
      "header",  "main",  "nav",        "p",    "section", "span"};
  bool valid = false;
  if (is_html_namespace_) {
    for (const char* name : kValidHosts) {
      if (local_name_ == name)
        valid = true;
    }
    // A name of the custom element form is enough; the element need not be defined yet.
    if (CustomElement::IsValidName(local_name_))
      valid = true;
  }
  if (!valid) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "This element does not support attachShadow");
    return nullptr;
  }
  // The check comes after the one for the host's name and is made for closed roots as well, so a
  // second call fails even where shadowRoot reads as null.
  if (shadow_root_) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "Shadow root cannot be created on a host which "
                         "already hosts a shadow tree.");
    return nullptr;
  }
  // A mode other than "closed" gives an open root.
  shadow_root_ = ShadowRoot::Create(
      *this, mode == "closed" ? ShadowRoot::Mode::kClosed
                              : ShadowRoot::Mode::kOpen);
  // The shadow tree of a host in the document is in the document too.
  shadow_root_->connected_ = connected_;
  SetNeedsStyleRecalc();
  return shadow_root_.get();
}

// A closed root looks to script just like no root; code in the engine reads shadow_root_ instead.
ShadowRoot* Element::shadowRootForBindings() const {
  if (shadow_root_ && shadow_root_->mode() == ShadowRoot::Mode::kOpen)
    return shadow_root_.get();
  return nullptr;
}

// --- state -------------------------------------------------------------------

void Element::SetStateFlag(ElementStateFlags flag, bool on) {
  unsigned old = state_flags_;
  if (on)
    state_flags_ |= flag;
  else
    state_flags_ &= ~flag;
  // Setting a flag that is already set, or clearing one that is not, costs no style recalculation.
  if (old != state_flags_)
    SetNeedsStyleRecalc();
}

bool Element::IsFocusable() const {
  // The value of tabindex is not read, so tabindex="-1" counts as focusable here too.
  return FastHasAttribute("tabindex") && isConnected();
}

void Element::focus() {
  if (!IsFocusable() || IsDisabledFormControl())
    return;
  GetDocument().SetFocusedElement(this);
}

void Element::blur() {
  // The check keeps blur() on one element from taking the focus away from another.
  if (GetDocument().FocusedElement() == this)
    GetDocument().SetFocusedElement(nullptr);
}

void Element::SetCustomElementDefinition(
    scoped_refptr<CustomElementDefinition> definition) {
  ce_definition_ = std::move(definition);
}

// --- cloning and tree hooks ------------------------------------------------------

scoped_refptr<Element> Element::CloneElementWithoutAttributes(
    Document& document) const {
  return document.CreateElementNS(namespace_uri_, local_name_, prefix_);
}

scoped_refptr<Node> Element::CloneShallow(Document& document) const {
  // The children are not copied here, and neither are the Attr nodes, the views or the shadow
  // root; the clone makes its own when they are asked for.
  scoped_refptr<Element> clone = CloneElementWithoutAttributes(document);
  clone->is_value_ = is_value_;
  // The vector is passed by value, so the clone gets its own copy and the source is left alone.
  clone->ParserSetAttributes(attributes_);
  // Follows the attributes, so that the state copied from the source is not overwritten by what
  // setting them does.
  clone->CloneNonAttributeState(*this);
  return clone;
}

bool Element::IsEqualShallow(const Node& other) const {
  // The caller must have made sure that `other` is an element.
  const Element& o = static_cast<const Element&>(other);
  if (o.namespace_uri_ != namespace_uri_ || o.prefix_ != prefix_ ||
      o.local_name_ != local_name_ || o.attributes_.size() != attributes_.size())
    return false;
  // The order of the attributes does not matter. As no namespace and name pair occurs twice on an
  // element, equal counts and a match for each one here prove the two sets equal. Attribute
  // prefixes are not compared.
  for (const Attribute& a : attributes_) {
    size_t i = o.FindAttributeNS(a.namespace_uri, a.local_name);
    if (i == kNotFound || o.attributes_[i].value != a.value)
      return false;
  }
  return true;
}

void Element::InsertedInto(ContainerNode& insertion_point) {
  // Insertion into a detached tree queues nothing; the callback is for elements that are in the
  // document.
  if (isConnected())
    CustomElement::EnqueueConnected(*this);
}

void Element::RemovedFrom(ContainerNode& insertion_point) {
  // Asks the old parent, not this element, whether the tree was in the document, since the element
  // itself has already left it.
  if (insertion_point.isConnected())
    CustomElement::EnqueueDisconnected(*this);
  if (state_flags_ & (kStateHover | kStateActive | kStateFocus))
    state_flags_ = 0;
}

void Element::DidMoveToNewDocument(Document& old_document) {
  CustomElement::EnqueueAdopted(*this, old_document, GetDocument());
}

// --- Attr --------------------------------------------------------------------

Attr::Attr(Element& element, const Attribute& attribute)
    : Node(&element.GetDocument()),
      element_(&element),
      local_name_(attribute.local_name),
      namespace_uri_(attribute.namespace_uri),
      prefix_(attribute.prefix) {}

Attr::~Attr() {
  // A detached node has no element and its entry is already gone. An attached one holds a
  // reference, so the element is still alive here.
  if (element_) {
    auto& nodes = element_->attr_nodes_;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
  }
}

void Attr::Trace(ScriptWrappableVisitor& visitor) const {
  Node::Trace(visitor);
  if (element_)
    visitor.Trace(element_.get());
}

std::string Attr::name() const {
  return prefix_.empty() ? local_name_ : prefix_ + ":" + local_name_;
}

std::string Attr::value() const {
  if (!element_)
    return detached_value_;
  // While attached, the value is read from the element and not stored here, so setAttribute on the
  // element shows at once in a node obtained earlier.
  auto v = element_->getAttributeNS(
      namespace_uri_.empty() ? std::nullopt
                             : std::optional<std::string>(namespace_uri_),
      local_name_);
  return v.value_or(detached_value_);
}

void Attr::setValue(const std::string& value) {
  if (!element_) {
    detached_value_ = value;
    return;
  }
  size_t i = element_->FindAttributeNS(namespace_uri_, local_name_);
  // Goes through the element, so a change made through the node gives the same record and callback
  // as setAttribute.
  if (i != static_cast<size_t>(-1))
    element_->ChangeAttribute(i, value);
}

// Called by RemoveAttributeAt, which has already taken the node off the element's list. From here
// on the node stands alone with its own value, and the destructor has nothing to unregister.
void Attr::Detach(std::string value) {
  detached_value_ = std::move(value);
  element_ = nullptr;
}

// Makes a node that belongs to no element; its value is stored from the start.
Attr::Attr(Document& document, const Attribute& attribute)
    : Node(&document),
      local_name_(attribute.local_name),
      namespace_uri_(attribute.namespace_uri),
      prefix_(attribute.prefix),
      detached_value_(attribute.value) {}

scoped_refptr<Node> Attr::CloneShallow(Document& document) const {
  // value() gives the current text whether the source is attached or not, and the copy is detached
  // in both cases.
  return scoped_refptr<Node>(
      new Attr(document, {local_name_, prefix_, namespace_uri_, value()}));
}

}  // namespace blink
