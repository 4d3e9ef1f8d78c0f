// XML documents from text, through libxml2's tree parser: no network, no
// external entities or DTDs, and libxml2's limits on entity expansion
// stay on, so no input reaches files or grows without bound.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_parsing.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

namespace {

// Turns XML text into a DOM tree in two passes: libxml2 builds its own tree, then a loop copies
// that tree node by node into the given document. The helpers turn libxml2 strings, errors, node
// text and attributes into std::string values and DOM calls. If parsing fails, the document
// instead gets a single parsererror element holding the message. libxml2's tree and context are
// freed by hand on both paths, so whatever is needed from them must be copied out first.
constexpr char kParserErrorNamespace[] =
    "http://www.mozilla.org/newlayout/xml/parsererror.xml";

// A null pointer becomes an empty string, so callers can pass optional libxml2 fields such as a
// missing public ID unchecked.
std::string Str(const xmlChar* s) {
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// libxml2's last error, as "line N: message".
std::string ErrorMessage(xmlParserCtxtPtr context) {
  const xmlError* error = xmlCtxtGetLastError(context);
  if (!error || !error->message)
    return std::string();
  std::string message =
      "line " + std::to_string(error->line) + ": " + error->message;
  // libxml2 ends its messages with a newline, which would otherwise show up in the error element's
  // text.
  while (!message.empty() && message.back() == '\n')
    message.pop_back();
  return message;
}

// The text of a node (an attribute's value, an entity's expansion).
// Through a buffer: xmlFree is a variable, which lazy binding cannot reach.
std::string Content(xmlNode* node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer)
    return std::string();
  std::string out;
  if (xmlNodeBufGetContent(buffer, node) == 0)
    out = Str(xmlBufferContent(buffer));
  xmlBufferFree(buffer);
  return out;
}

void CopyAttributes(xmlNode* from, Element& to) {
  IgnoreException es;
  // libxml2 keeps namespace declarations apart from attributes, so they need a loop of their own.
  // A declaration xmlns:x="u" is set as "xmlns:x" with value "u", a default one as "xmlns".
  for (xmlNs* ns = from->nsDef; ns; ns = ns->next) {
    std::string name = ns->prefix ? "xmlns:" + Str(ns->prefix) : "xmlns";
    to.setAttributeNS(std::string(kXMLNSNamespace), name, Str(ns->href), es);
  }
  for (xmlAttr* a = from->properties; a; a = a->next) {
    std::string value = Content(reinterpret_cast<xmlNode*>(a));
    std::optional<std::string> ns;
    std::string name = Str(a->name);
    // An attribute without a namespace passes nullopt rather than an empty string. libxml2 stores
    // the local name alone, so the prefix is put back in front: "href" with prefix "xlink" becomes
    // "xlink:href".
    if (a->ns) {
      ns = Str(a->ns->href);
      if (a->ns->prefix)
        name = Str(a->ns->prefix) + ":" + name;
    }
    to.setAttributeNS(ns, name, value, es);
  }
}

}  // namespace

// Old children go first, so they are lost even when parsing fails. Returns true only for a
// well-formed document; false leaves the error element, or nothing if no context could be
// allocated.
bool ParseXMLDocument(std::string_view text, Document& document) {
  document.RemoveAllChildren();
  std::string message;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context)
    return false;
  xmlDocPtr doc = xmlCtxtReadMemory(
      context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
      XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING |
          XML_PARSE_NOERROR);
  bool ok = doc && context->wellFormed;
  if (!ok) {
    // Must run before the context is freed, since the error belongs to it.
    message = ErrorMessage(context);
    if (doc)
      xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    IgnoreException es;
    scoped_refptr<Element> error =
        document.CreateElementNS(kParserErrorNamespace, "parsererror", "");
    error->appendChild(
        document
            .createTextNode("This page contains the following errors: " +
                            (message.empty() ? std::string("no document")
                                             : message))
            .get(),
        es);
    document.appendChild(error.get(), es);
    return false;
  }
  // Iterative copy: (libxml2 node, our parent).
  std::vector<std::pair<xmlNode*, Node*>> stack;
  for (xmlNode* n = doc->children; n; n = n->next)
    stack.emplace_back(n, &document);
  // Keep document order: push children in reverse.
  std::reverse(stack.begin(), stack.end());
  // The last entry is popped first, so a node's whole subtree is copied before its next sibling.
  // The raw parent pointers stay valid because each parent was inserted into the tree before its
  // children were pushed.
  while (!stack.empty()) {
    auto [from, parent] = stack.back();
    stack.pop_back();
    scoped_refptr<Node> node;
    switch (from->type) {
      case XML_ELEMENT_NODE: {
        std::string ns = from->ns ? Str(from->ns->href) : std::string();
        std::string prefix =
            from->ns && from->ns->prefix ? Str(from->ns->prefix) : std::string();
        scoped_refptr<Element> element =
            document.CreateElementNS(ns, Str(from->name), prefix);
        CopyAttributes(from, *element);
        node = element;
        break;
      }
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        node = document.createTextNode(Str(from->content));
        break;
      case XML_COMMENT_NODE:
        node = document.createComment(Str(from->content));
        break;
      case XML_DTD_NODE: {
        auto* dtd = reinterpret_cast<xmlDtd*>(from);
        node = DocumentType::Create(document, Str(dtd->name),
                                    Str(dtd->ExternalID), Str(dtd->SystemID));
        break;
      }
      case XML_ENTITY_REF_NODE: {
        // An internal entity: its text where it stands.
        node = document.createTextNode(Content(from));
        break;
      }
      default:
        break;
    }
    // Node kinds without a case above leave this null and are skipped.
    if (!node)
      continue;
    // Straight into place: the document is not observed yet.
    parent->InsertChildBefore(node, nullptr, true);
    // Only elements are descended into: an entity reference's child is its declaration, and its
    // text was already copied above.
    if (from->type == XML_ELEMENT_NODE) {
      std::vector<xmlNode*> children;
      for (xmlNode* c = from->children; c; c = c->next)
        children.push_back(c);
      // Reversed for the stack: children a, b, c are pushed as c, b, a and come off as a, b, c.
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.emplace_back(*it, node.get());
    }
  }
  xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return true;
}

}  // namespace blink
