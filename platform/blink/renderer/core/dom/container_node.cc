/*
 * Implements the child-element and lookup queries of a container node. Two kinds of answer come
 * out: HTMLCollection objects, which carry a filter for picking elements, and direct results found
 * by following sibling links, by a pre-order walk or by a SelectorQuery. The direct walks test
 * IsElementNode() before each downcast, so text and comment nodes are passed over.
 */
#include "blink/renderer/core/css/selector_query.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/dom/node_lists.h"

namespace blink {

scoped_refptr<HTMLCollection> ContainerNode::children() {
  return HTMLCollection::Create(*this, HTMLCollection::Scope::kChildren,
                                [](const Element&) { return true; },
                                "\x01children");
}

Element* ContainerNode::firstElementChild() const {
  for (Node* n = firstChild(); n; n = n->nextSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

Element* ContainerNode::lastElementChild() const {
  for (Node* n = lastChild(); n; n = n->previousSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

unsigned ContainerNode::childElementCount() const {
  unsigned count = 0;
  for (Node* n = firstChild(); n; n = n->nextSibling()) {
    if (n->IsElementNode())
      ++count;
  }
  return count;
}

Element* ContainerNode::querySelector(const std::string& selectors,
                                      ExceptionState& es) {
  // Null comes back both when there is no query for the text and when nothing matches; es is what
  // can tell the two apart.
  const SelectorQuery* query = SelectorQuery::Get(selectors, es);
  return query ? query->QueryFirst(*this) : nullptr;
}

scoped_refptr<NodeList> ContainerNode::querySelectorAll(
    const std::string& selectors, ExceptionState& es) {
  const SelectorQuery* query = SelectorQuery::Get(selectors, es);
  if (!query)
    return nullptr;
  // The query runs here, once, so the list is a snapshot that later tree changes do not alter.
  return StaticNodeList::Create(query->QueryAll(*this));
}

scoped_refptr<HTMLCollection> ContainerNode::getElementsByTagName(
    const std::string& name) {
  std::string lower = AsciiLower(name);
  return HTMLCollection::Create(
      *this, HTMLCollection::Scope::kDescendants,
      [name, lower](const Element& e) {
        if (name == "*")
          return true;
        // HTML elements are compared with the lower-cased name and others with the name as given:
        // "DIV" finds an HTML div, while "linearGradient" finds an SVG element only in that exact
        // spelling.
        if (e.IsHTMLNamespace())
          return (e.prefix().empty() ? e.localName()
                                     : e.prefix() + ":" + e.localName()) ==
                 lower;
        return (e.prefix().empty() ? e.localName()
                                   : e.prefix() + ":" + e.localName()) == name;
      },
      "tag\x01" + name);
}

scoped_refptr<HTMLCollection> ContainerNode::getElementsByClassName(
    const std::string& names) {
  std::vector<std::string> classes = SplitOnAsciiWhitespace(names);
  return HTMLCollection::Create(
      *this, HTMLCollection::Scope::kDescendants,
      [classes](const Element& e) {
        // Without this test a blank argument would skip the loop below and match every element.
        if (classes.empty())
          return false;
        for (const std::string& c : classes) {
          if (!e.HasClass(c))
            return false;
        }
        return true;
      },
      "class\x01" + names);
}

Element* ContainerNode::FindElementById(const std::string& id) const {
  // The walk starts at the first child, so this node itself is never returned; with duplicate ids
  // the first in tree order wins.
  for (Node* n = firstChild(); n; n = n->NextInPreOrder(this)) {
    if (n->IsElementNode()) {
      const std::string* v = static_cast<Element*>(n)->FastGetAttribute("id");
      if (v && *v == id)
        return static_cast<Element*>(n);
    }
  }
  return nullptr;
}

}  // namespace blink
