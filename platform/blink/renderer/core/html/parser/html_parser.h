#ifndef BLINK_RENDERER_CORE_HTML_PARSER_HTML_PARSER_H_
#define BLINK_RENDERER_CORE_HTML_PARSER_HTML_PARSER_H_

#include <string_view>

#include "base/memory/scoped_refptr.h"

namespace blink {

class Document;
class DocumentFragment;
class Element;
class HTMLScriptElement;

// Told about the parser's progress through a document.
class DocumentParserClient {
 public:
  virtual ~DocumentParserClient() = default;
  // The parser inserted a script element and all of its text: the loader
  // runs it now, before any later node is inserted. The parser goes on
  // inserting into the elements it had open even if the script moved or
  // removed them, as the HTML parser does.
  virtual void ScriptEnded(HTMLScriptElement& script) {}
};

// HTML parsing with gumbo (the HTML5 parsing algorithm). gumbo builds its
// whole tree first; the document's nodes are then inserted in document
// order, with ScriptEnded at each script's end tag. Every walk is
// iterative, and nesting deeper than kMaxTreeDepth is flattened there (as
// browsers do), so no input can exhaust the stack here or in layout.
class HTMLParser {
 public:
  static constexpr int kMaxTreeDepth = 512;

  // Replaces the children of `document` with the parsed markup.
  static void ParseDocument(std::string_view markup, Document& document,
                            DocumentParserClient* client = nullptr);
  // The fragment parsing algorithm with `context` as the context element.
  // Scripts in the result are marked as already started (never run).
  static scoped_refptr<DocumentFragment> ParseFragment(std::string_view markup,
                                                       Element& context);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_PARSER_HTML_PARSER_H_
