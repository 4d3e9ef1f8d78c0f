/*
 * Builds fragments and shadow roots, and lets a shadow root read, replace and search its own tree.
 * Both kinds are made through Create(), since their constructors are not public. Markup leaves
 * through the serializer and comes in as a fragment parsed with the host as context.
 */
#include "blink/renderer/core/dom/document_fragment.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "blink/renderer/core/html/serializer/html_serializer.h"

namespace blink {

DocumentFragment::DocumentFragment(Document& document)
    : ContainerNode(&document) {}

scoped_refptr<DocumentFragment> DocumentFragment::Create(Document& document) {
  return scoped_refptr<DocumentFragment>(new DocumentFragment(document));
}

scoped_refptr<Node> DocumentFragment::CloneShallow(Document& document) const {
  return Create(document);
}

ShadowRoot::ShadowRoot(Element& host, Mode mode)
    : DocumentFragment(host.GetDocument()), host_(&host), mode_(mode) {}

scoped_refptr<ShadowRoot> ShadowRoot::Create(Element& host, Mode mode) {
  return scoped_refptr<ShadowRoot>(new ShadowRoot(host, mode));
}

scoped_refptr<Node> ShadowRoot::CloneShallow(Document& document) const {
  // Null tells the caller that a shadow root has no copy of its own.
  return nullptr;
}

std::string ShadowRoot::innerHTML() const {
  return SerializeChildren(*this);
}

void ShadowRoot::setInnerHTML(const std::string& markup, ExceptionState& es) {
  // After DetachHost() there is no context element to parse against, so the markup is dropped
  // without an exception.
  if (!host_)
    return;
  scoped_refptr<DocumentFragment> fragment =
      HTMLParser::ParseFragment(markup, *host_);
  ReplaceAll(std::move(fragment));
}

Element* ShadowRoot::activeElement() const {
  Element* focused = GetDocument().FocusedElement();
  // Climbs from the focused element through the host of each tree it is in, so focus inside a
  // nested shadow tree is reported as that tree's host. Ends with null when the climb runs out of
  // hosts.
  for (Element* e = focused; e;) {
    if (&e->TreeRoot() == this)
      return e;
    e = e->TreeRoot().OwnerHost();
  }
  return nullptr;
}

}  // namespace blink
