/*
 * Turns text into documents, nodes into XML text, and builds new documents from scratch. Parsing
 * picks the HTML or XML parser by type and fills a fresh document. Serialization walks the tree
 * with an explicit stack, where each entry carries the namespace prefixes in scope, and OpenTag
 * adds whatever declarations are still needed. The DOMImplementation methods assemble documents
 * node by node, reporting failures through ExceptionState where the caller passes one.
 */
#include "blink/renderer/core/dom/dom_parsing.h"

#include <map>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/parser/html_parser.h"

namespace blink {

// --- DOMParser ---------------------------------------------------------------------

scoped_refptr<DOMParser> DOMParser::Create(Document& document) {
  // The parser is handed just the URL, which every document it parses then gets.
  return scoped_refptr<DOMParser>(new DOMParser(document.url()));
}

scoped_refptr<Document> DOMParser::parseFromString(const std::string& text,
                                                   const std::string& type) {
  scoped_refptr<Document> document = Document::CreateHTML(url_);
  document->SetContentType(type);
  document->SetReadyState(Document::ReadyState::kComplete);
  // The match is exact: any other string, even "text/html" with a parameter after it, goes to the
  // XML parser.
  if (type == "text/html") {
    // No window: scripts in it never run.
    HTMLParser::ParseDocument(text, *document);
  } else {
    ParseXMLDocument(text, *document);
  }
  return document;
}

// --- XML serialization -------------------------------------------------------------

namespace {

bool IsHTMLVoid(const Element& e) {
  static const char* const kVoid[] = {
      "area", "base",  "basefont", "bgsound", "br",    "col",   "embed",
      "frame", "hr",   "img",      "input",   "keygen", "link", "meta",
      "param", "source", "track",  "wbr"};
  // Void names count only in the HTML namespace; an element named "link" in another one is not
  // void.
  if (e.namespaceURI() != kHTMLNamespace)
    return false;
  for (const char* name : kVoid) {
    if (e.localName() == name)
      return true;
  }
  return false;
}

// Quotes are escaped only in attribute values, which are delimited by them: a"b<c becomes
// a&quot;b&lt;c there, but a"b&lt;c in text.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c;
    }
  }
}

// The prefixes in scope at an element: prefix -> namespace ("" is the
// default namespace).
using NamespaceScope = std::map<std::string, std::string>;

// Writes the start tag without its end, because the caller chooses between ">", "/>" and the
// empty-element forms. Updates scope in place so that the caller can pass it on to the children.
void OpenTag(std::string& out, const Element& e, NamespaceScope& scope) {
  std::string qualified = e.prefix().empty()
                              ? e.localName()
                              : e.prefix() + ":" + e.localName();
  out += '<';
  out += qualified;
  // Declarations the element carries itself.
  for (const Attribute& a : e.attributes_vector()) {
    if (a.namespace_uri != kXMLNSNamespace)
      continue;
    // An unprefixed xmlns attribute sets the default namespace under the key ""; xmlns:a sets the
    // key "a". This pass must precede the declare calls, or they would repeat declarations the
    // element already has.
    scope[a.prefix.empty() ? std::string() : a.local_name] = a.value;
  }
  // Kept apart from the attributes, since the loop below can still add declarations, and these are
  // written first.
  std::string declarations;
  auto declare = [&](const std::string& prefix, const std::string& ns) {
    auto it = scope.find(prefix);
    // Already bound to the same namespace, here or by an ancestor, so nothing is written. An SVG
    // element under an HTML one finds "" bound to the HTML namespace and gets its own xmlns; SVG
    // elements nested in it then need none.
    if (it != scope.end() && it->second == ns)
      return;
    scope[prefix] = ns;
    declarations += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    AppendEscaped(declarations, ns, true);
    declarations += '"';
  };
  declare(e.prefix(), e.namespaceURI());
  std::string attributes;
  for (const Attribute& a : e.attributes_vector()) {
    // Written back as they stand; the first pass has already put them in scope.
    if (a.namespace_uri == kXMLNSNamespace) {
      attributes += ' ';
      attributes += a.QualifiedName();
    } else {
      std::string prefix = a.prefix;
      // The default namespace does not apply to unprefixed attributes, so one with a namespace
      // needs a prefix. An XLink href without one comes out as xlink:href, with xmlns:xlink
      // declared if it is not in scope. The xml prefix is predefined in XML and needs no
      // declaration.
      if (!a.namespace_uri.empty()) {
        if (a.namespace_uri == kXMLNamespace)
          prefix = "xml";
        else if (prefix.empty())
          prefix = a.namespace_uri == kXLinkNamespace ? "xlink" : "ns1";
        if (prefix != "xml")
          declare(prefix, a.namespace_uri);
      }
      attributes += ' ';
      attributes += prefix.empty() ? a.local_name : prefix + ":" + a.local_name;
    }
    attributes += "=\"";
    AppendEscaped(attributes, a.value, true);
    attributes += '"';
  }
  out += declarations;
  out += attributes;
}

}  // namespace

// Uses a stack of frames instead of recursion, so deep trees do not exhaust the call stack. An
// element with children is visited twice: once to open it, once as a closing frame to write its
// end tag.
std::string SerializeAsXML(const Node& root) {
  std::string out;
  struct Frame {
    const Node* node;
    bool closing;
    // A copy per frame, so declarations made on one element reach its descendants but not its
    // siblings.
    NamespaceScope scope;
  };
  std::vector<Frame> stack;
  NamespaceScope initial;
  // A fragment or document of HTML nodes serializes them in their
  // namespace; nothing is in scope at the start.
  stack.push_back({&root, false, initial});
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    const Node& node = *frame.node;
    if (frame.closing) {
      // The cast holds because closing frames are pushed only for elements.
      const auto& e = static_cast<const Element&>(node);
      out += "</";
      out += e.prefix().empty() ? e.localName() : e.prefix() + ":" + e.localName();
      out += '>';
      continue;
    }
    const Node* children_of = &node;
    switch (node.getNodeType()) {
      case Node::kElementNode: {
        const auto& e = static_cast<const Element&>(node);
        OpenTag(out, e, frame.scope);
        // A template's children live in its content fragment, so the walk goes there while the
        // closing frame still names the template. Both checks are needed before the cast to
        // HTMLTemplateElement.
        if (e.HasTagName("template") && e.namespaceURI() == kHTMLNamespace)
          children_of = static_cast<const HTMLTemplateElement&>(e).content();
        // With no children the tag is finished here and no closing frame is pushed. An empty HTML
        // div gives <div></div>, since an HTML parser would not treat <div/> as closed; br gives
        // <br />, and an SVG g gives <g/>.
        if (!children_of->hasChildNodes()) {
          if (e.namespaceURI() == kHTMLNamespace && !IsHTMLVoid(e)) {
            out += "></";
            out += e.prefix().empty() ? e.localName()
                                      : e.prefix() + ":" + e.localName();
            out += '>';
          } else {
            out += e.namespaceURI() == kHTMLNamespace ? " />" : "/>";
          }
          continue;
        }
        out += '>';
        // Pushed before the children so that it pops after all of them. Its scope stays empty
        // because closing frames never read it.
        stack.push_back({&node, true, {}});
        break;
      }
      case Node::kTextNode:
        AppendEscaped(out, static_cast<const CharacterData&>(node).data(),
                      false);
        continue;
      case Node::kCommentNode:
        out += "<!--";
        out += static_cast<const CharacterData&>(node).data();
        out += "-->";
        continue;
      case Node::kDocumentTypeNode: {
        const auto& d = static_cast<const DocumentType&>(node);
        // A public id gives PUBLIC "p", followed by "s" if there is a system id; a system id alone
        // gives SYSTEM "s"; with neither, just the name is written.
        out += "<!DOCTYPE " + d.name();
        if (!d.publicId().empty())
          out += " PUBLIC \"" + d.publicId() + "\"";
        else if (!d.systemId().empty())
          out += " SYSTEM";
        if (!d.systemId().empty())
          out += " \"" + d.systemId() + "\"";
        out += '>';
        continue;
      }
      // These write nothing themselves; their children follow with the same scope.
      case Node::kDocumentNode:
      case Node::kDocumentFragmentNode:
        break;
      default:
        continue;
    }
    // Pushed last to first, so the first child is popped first and output keeps document order.
    for (const Node* c = children_of->lastChild(); c; c = c->previousSibling())
      stack.push_back({c, false, frame.scope});
  }
  return out;
}

// --- DOMImplementation -------------------------------------------------------------

scoped_refptr<DOMImplementation> DOMImplementation::Create(Document& document) {
  return scoped_refptr<DOMImplementation>(new DOMImplementation(document));
}

DOMImplementation::DOMImplementation(Document& document)
    : document_(&document) {
  // Paired with the GuardRelease in the destructor; the two calls must stay balanced.
  document_->GuardRef();
}

DOMImplementation::~DOMImplementation() {
  document_->GuardRelease();
}

scoped_refptr<DocumentType> DOMImplementation::createDocumentType(
    const std::string& name, const std::string& public_id,
    const std::string& system_id, ExceptionState& es) {
  // An invalid name raises the exception and returns null before any node is made.
  if (!IsValidQualifiedName(name)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                         "The qualified name provided ('" + name +
                             "') contains the invalid name-start character.");
    return nullptr;
  }
  // The doctype is created for this document but not inserted into it.
  return DocumentType::Create(*document_, name, public_id, system_id);
}

scoped_refptr<Document> DOMImplementation::createDocument(
    const std::optional<std::string>& ns, const std::string& qualified_name,
    DocumentType* doctype, ExceptionState& es) {
  scoped_refptr<Document> document = Document::CreateHTML(GURL());
  // A null namespace counts as "" for choosing the content type, while createElementNS below still
  // receives the original optional.
  std::string namespace_uri = ns.value_or("");
  if (namespace_uri == kHTMLNamespace)
    document->SetContentType("application/xhtml+xml");
  else if (namespace_uri == kSVGNamespace)
    document->SetContentType("image/svg+xml");
  else
    document->SetContentType("application/xml");
  document->SetReadyState(Document::ReadyState::kComplete);
  scoped_refptr<Element> element;
  // An empty name is allowed and gives a document without a root element.
  if (!qualified_name.empty()) {
    element = document->createElementNS(ns, qualified_name, es);
    if (es.HadException())
      return nullptr;
  }
  // Appended before the element, since a doctype has to precede the root. If this fails, the
  // element is not appended and null is returned.
  if (doctype)
    document->appendChild(doctype, es);
  if (element && !es.HadException())
    document->appendChild(element.get(), es);
  if (es.HadException())
    return nullptr;
  return document;
}

scoped_refptr<Document> DOMImplementation::createHTMLDocument(
    const std::optional<std::string>& title) {
  scoped_refptr<Document> document = Document::CreateHTML(GURL());
  document->SetReadyState(Document::ReadyState::kComplete);
  // The tree has a fixed, valid shape, so insertion errors are not passed to the caller.
  IgnoreException es;
  document->appendChild(
      DocumentType::Create(*document, "html", "", "").get(), es);
  scoped_refptr<Element> html = document->CreateHTMLElement("html");
  document->appendChild(html.get(), es);
  scoped_refptr<Element> head = document->CreateHTMLElement("head");
  html->appendChild(head.get(), es);
  // An absent title leaves out the title element, whereas an empty string still creates one
  // holding an empty text node.
  if (title) {
    scoped_refptr<Element> title_element = document->CreateHTMLElement("title");
    head->appendChild(title_element.get(), es);
    title_element->appendChild(document->createTextNode(*title).get(), es);
  }
  html->appendChild(document->CreateHTMLElement("body").get(), es);
  return document;
}

}  // namespace blink
