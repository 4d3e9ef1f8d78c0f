/*
 * Helpers for DOM tests: parse markup into a document, print a tree as text to compare, and listen
 * for events with a plain function. DumpTree hands the root's children to DumpNode, which appends
 * lines to one shared string and calls itself for deeper levels, so lines come out in document
 * order.
 */
#include "blink/renderer/core/test_support/dom_test_util.h"

#include <algorithm>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/parser/html_parser.h"

namespace blink {

namespace {

void DumpNode(const Node& node, int depth, std::string& out) {
  // Depth 2 gives "| " and four more spaces.
  std::string indent = "| " + std::string(static_cast<size_t>(depth) * 2, ' ');
  switch (node.getNodeType()) {
    case Node::kElementNode: {
      const auto& e = static_cast<const Element&>(node);
      std::string prefix;
      if (e.namespaceURI() == kSVGNamespace)
        prefix = "svg ";
      else if (e.namespaceURI() == kMathMLNamespace)
        prefix = "math ";
      out += indent + "<" + prefix + e.localName() + ">\n";
      std::vector<std::string> attrs;
      for (const Attribute& a : e.attributes_vector()) {
        std::string name = a.local_name;
        if (a.namespace_uri == kXLinkNamespace)
          name = "xlink " + name;
        else if (a.namespace_uri == kXMLNamespace)
          name = "xml " + name;
        else if (a.namespace_uri == kXMLNSNamespace)
          name = "xmlns " + name;
        attrs.push_back(name + "=\"" + a.value + "\"");
      }
      // Sorting makes the output independent of the order in the markup. It runs on the finished
      // lines, so a namespace word such as "xlink" takes part in the order.
      std::sort(attrs.begin(), attrs.end());
      for (const std::string& a : attrs)
        out += indent + "  " + a + "\n";
      // A template's contents hang off a separate node that the child loop below doesn't reach.
      // They go two levels deeper, under the "content" line, which is itself one level in.
      if (e.HasTagName("template")) {
        out += indent + "  content\n";
        const Node* content = static_cast<const HTMLTemplateElement&>(e).content();
        for (const Node* c = content->firstChild(); c; c = c->nextSibling())
          DumpNode(*c, depth + 2, out);
      }
      break;
    }
    case Node::kTextNode:
      out += indent + "\"" + static_cast<const Text&>(node).data() + "\"\n";
      break;
    case Node::kCommentNode:
      out += indent + "<!-- " + static_cast<const Comment&>(node).data() +
             " -->\n";
      break;
    case Node::kDocumentTypeNode:
      out += indent + "<!DOCTYPE " +
             static_cast<const DocumentType&>(node).name() + ">\n";
      break;
    // Other node types print no line of their own, but their children are still visited.
    default:
      break;
  }
  for (const Node* c = node.firstChild(); c; c = c->nextSibling())
    DumpNode(*c, depth + 1, out);
}

}  // namespace

// The root itself isn't printed; its children start at depth 0, so an empty root gives an empty
// string.
std::string DumpTree(const Node& root) {
  std::string out;
  for (const Node* c = root.firstChild(); c; c = c->nextSibling())
    DumpNode(*c, 0, out);
  return out;
}

scoped_refptr<Document> ParseTestDocument(const std::string& markup) {
  scoped_refptr<Document> document = Document::CreateHTML();
  HTMLParser::ParseDocument(markup, *document);
  return document;
}

TestListener::TestListener(Function function) : function_(std::move(function)) {}

scoped_refptr<TestListener> TestListener::Create(Function function) {
  // The constructor is private, so the object is made with new here and handed straight to a
  // scoped_refptr.
  return scoped_refptr<TestListener>(new TestListener(std::move(function)));
}

// The function must not be empty, and whatever it captures by reference must outlive the listener.
void TestListener::Invoke(Event& event, EventTarget& current_target) {
  function_(event, current_target);
}

}  // namespace blink
