#ifndef BLINK_RENDERER_CORE_HTML_PARSER_HTML_PARSER_H_
#define BLINK_RENDERER_CORE_HTML_PARSER_HTML_PARSER_H_

#include <memory>
#include <string>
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
  // The parser inserted the document element (before anything inside it).
  virtual void DidCreateDocumentElement() {}
};

// One document's parse that can stop after a script and go on later (a
// script that must be fetched first): ScriptEnded calls PauseAfterScript,
// and the loader calls Pump again once it has run the script.
class HTMLDocumentParser {
 public:
  // The parser keeps `markup`: tree building reads it again after pauses.
  HTMLDocumentParser(std::string markup, Document& document,
                     DocumentParserClient* client);
  HTMLDocumentParser(const HTMLDocumentParser&) = delete;
  HTMLDocumentParser& operator=(const HTMLDocumentParser&) = delete;
  ~HTMLDocumentParser();

  // Inserts nodes until the end (true) or a pause (false). The first call
  // replaces the document's children. Calls from inside a script the
  // parser runs do nothing.
  bool Pump();
  // Stops at the end of the current script (or node).
  void PauseAfterScript();
  bool IsFinished() const { return finished_; }
  bool IsRunning() const { return running_; }

  // document.write: the text goes into the input right after the script
  // the parser ran last, or at the end of the input of a parser made by
  // document.open() (CreateScriptCreated), which ends with Close().
  // Pump() then goes on with it.
  static std::unique_ptr<HTMLDocumentParser> CreateScriptCreated(
      Document& document, DocumentParserClient* client);
  void Write(const std::string& text);
  void Close();
  bool IsScriptCreated() const { return script_created_; }
  // The input written and parsed at most, all writes together.
  static constexpr size_t kMaxInput = 64 << 20;

 private:
  struct State;
  void TakeWrites();
  bool script_created_ = false;
  bool after_script_set_ = false;
  std::string pending_;
  size_t last_script_end_ = std::string::npos;
  size_t written_after_script_ = 0;
  scoped_refptr<Document> document_;
  std::unique_ptr<State> state_;
  bool started_ = false;
  bool running_ = false;
  bool finished_ = false;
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
