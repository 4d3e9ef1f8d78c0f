/*
 * Turns a DOM subtree into HTML markup, built up in one string. Both public functions start with
 * an empty string and call Serialize, differing only in whether the root's own markup is written.
 * Serialize walks the tree with an explicit stack, so a very deep tree costs heap and not call
 * stack. Tag and attribute names go through helpers that choose the prefix by namespace, and
 * attribute values and ordinary text go through EscapeText, while text directly inside certain
 * HTML elements is copied as it is.
 */
#include "blink/renderer/core/html/serializer/html_serializer.h"

#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

// The namespace is asked first, so an element called "link" outside HTML still gets its children
// and an end tag.
bool IsVoidElement(const Element& e) {
  if (!e.IsHTMLNamespace())
    return false;
  static const char* const kVoid[] = {
      "area",   "base",  "basefont", "bgsound", "br",   "col",
      "embed",  "frame", "hr",       "img",     "input", "keygen",
      "link",   "meta",  "param",    "source",  "track", "wbr"};
  for (const char* name : kVoid) {
    if (e.localName() == name)
      return true;
  }
  return false;
}

// Just the direct parent counts: "a<b" right under an HTML script stays as it is, while under an
// SVG element of the same name it is escaped. A text node without a parent is escaped too.
bool IsRawTextParent(const Node* parent) {
  if (!parent || !parent->IsElementNode())
    return false;
  const Element& e = *static_cast<const Element*>(parent);
  if (!e.IsHTMLNamespace())
    return false;
  static const char* const kRaw[] = {"style",    "script",   "xmp",
                                     "iframe",   "noembed",  "noframes",
                                     "plaintext", "noscript"};
  for (const char* name : kRaw) {
    if (e.localName() == name)
      return true;
  }
  return false;
}

// Appends to `out`. What is escaped depends on the place: a<"b" becomes a<&quot;b&quot; in an
// attribute value and a&lt;"b" in text.
void EscapeText(std::string& out, const std::string& text, bool attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      // A no-break space is the two bytes C2 A0 in UTF-8. Both must match, since C2 also begins
      // other characters, and the extra step of `i` keeps A0 from being copied after the entity.
      out += "&nbsp;";
      ++i;
    } else if (attribute && c == '"') {
      out += "&quot;";
    } else if (!attribute && c == '<') {
      out += "&lt;";
    } else if (!attribute && c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
}

// For the known namespaces the prefix follows from the namespace, whatever prefix the attribute
// itself carries; other namespaces keep the qualified name.
std::string AttributeName(const Attribute& a) {
  if (a.namespace_uri.empty())
    return a.local_name;
  if (a.namespace_uri == kXMLNamespace)
    return "xml:" + a.local_name;
  // The default declaration is plain "xmlns"; one for a prefix, such as "svg", becomes
  // "xmlns:svg".
  if (a.namespace_uri == kXMLNSNamespace)
    return a.local_name == "xmlns" ? "xmlns" : "xmlns:" + a.local_name;
  if (a.namespace_uri == kXLinkNamespace)
    return "xlink:" + a.local_name;
  return a.QualifiedName();
}

// HTML, SVG and MathML elements lose their prefix; elsewhere "a" with prefix "x" is written as
// "x:a".
std::string SerializedTagName(const Element& e) {
  if (e.IsHTMLNamespace() || e.namespaceURI() == kSVGNamespace ||
      e.namespaceURI() == kMathMLNamespace)
    return e.localName();
  return e.prefix().empty() ? e.localName() : e.prefix() + ":" + e.localName();
}

// The node whose children are serialized: a template's are its content's.
const Node* ChildSource(const Node& node) {
  if (node.IsElementNode() &&
      static_cast<const Element&>(node).HasTagName("template"))
    return static_cast<const HTMLTemplateElement&>(node).content();
  return &node;
}

void Serialize(const Node& root, bool include_root, std::string& out) {
  // Iterative: an entry either opens a node (and later closes it) or
  // writes its end tag.
  struct Item {
    const Node* node;
    bool closing;
  };
  std::vector<Item> stack;
  // Pushed from last to first, because the stack gives back the newest entry first: children A, B
  // go in as B, A and come out as A, B.
  auto push_children = [&](const Node& parent) {
    const Node* source = ChildSource(parent);
    for (const Node* c = source->lastChild(); c; c = c->previousSibling())
      stack.push_back({c, false});
  };
  if (include_root)
    stack.push_back({&root, false});
  else
    push_children(root);
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    const Node& node = *item.node;
    // The cast below holds because closing entries are pushed for elements alone.
    if (item.closing) {
      out += "</";
      out += SerializedTagName(static_cast<const Element&>(node));
      out += ">";
      continue;
    }
    switch (node.getNodeType()) {
      case Node::kElementNode: {
        const Element& e = static_cast<const Element&>(node);
        std::string tag = SerializedTagName(e);
        out += "<";
        out += tag;
        for (const Attribute& a : e.attributes_vector()) {
          out += " ";
          out += AttributeName(a);
          out += "=\"";
          EscapeText(out, a.value, true);
          out += "\"";
        }
        out += ">";
        // Leaving here pushes neither an end tag nor children, so a child that script put into a
        // br is not written.
        if (IsVoidElement(e))
          break;
        // The end tag goes in before the children and so lies beneath them; it is popped once the
        // whole subtree is written.
        stack.push_back({&node, true});
        push_children(node);
        break;
      }
      case Node::kTextNode: {
        const std::string& data = static_cast<const CharacterData&>(node).data();
        if (IsRawTextParent(node.parentNode()))
          out += data;
        else
          EscapeText(out, data, false);
        break;
      }
      case Node::kCommentNode:
        out += "<!--";
        out += static_cast<const CharacterData&>(node).data();
        out += "-->";
        break;
      case Node::kDocumentTypeNode:
        out += "<!DOCTYPE ";
        out += static_cast<const DocumentType&>(node).name();
        out += ">";
        break;
      case Node::kDocumentNode:
      case Node::kDocumentFragmentNode:
        push_children(node);
        break;
      // Other node types add nothing to the output.
      default:
        break;
    }
  }
}

}  // namespace

std::string SerializeChildren(const Node& node) {
  std::string out;
  Serialize(node, false, out);
  return out;
}

std::string SerializeNode(const Node& node) {
  std::string out;
  Serialize(node, true, out);
  return out;
}

}  // namespace blink
