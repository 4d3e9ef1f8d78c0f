#ifndef CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_CSS_AGENT_H_
#define CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_CSS_AGENT_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/values.h"
#include "content/renderer/devtools/css_source.h"

namespace blink {
class CSSStyleSheet;
class Element;
class LocalFrame;
class SelectorQuery;
}  // namespace blink

namespace content {

class DevToolsDomAgent;

// The CSS domain's style sheets and matched rules of one session: the
// sheets of <style> and <link> elements by id, the rules that match an
// element read from the sheets' texts with where each part stands, and
// edits of those texts (and of style attributes) applied to the page.
class DevToolsCssAgent {
 public:
  struct Outcome {
    base::Value::Dict result;
    std::string error;
    int code = -32000;
    std::vector<std::pair<std::string, base::Value::Dict>> events;
  };

  explicit DevToolsCssAgent(DevToolsDomAgent& dom);
  ~DevToolsCssAgent();

  static bool Handles(const std::string& method);
  void Run(blink::LocalFrame* frame, const std::string& target_id,
           const std::string& method, const base::Value::Dict& params,
           Outcome& outcome);
  // The document was replaced.
  void Reset();

 private:
  struct Sheet {
    std::string id;
    scoped_refptr<blink::Element> owner;
    // The text our edit gave the sheet, while the sheet object it went
    // into is still the owner's and still holds it.
    std::string edited_text;
    blink::CSSStyleSheet* edited_sheet = nullptr;
    std::unique_ptr<CssSource> source;
  };
  struct Match;

  // The sheets in the element's tree, in document order.
  std::vector<Sheet*> SheetsFor(blink::LocalFrame* frame,
                                blink::Element& element);
  std::vector<Sheet*> AllSheets(blink::LocalFrame* frame);
  Sheet& SheetOf(blink::Element& owner);
  // The sheet's text now, its source read again when it changed.
  const CssSource& SourceOf(blink::LocalFrame* frame, Sheet& sheet);
  Sheet* SheetById(const std::string& id);
  const blink::SelectorQuery* Selector(const std::string& text);
  std::vector<Match> MatchesOf(blink::LocalFrame* frame,
                               blink::Element& element,
                               std::map<std::string, std::vector<Match>>* pseudos);
  base::Value::Dict Header(blink::LocalFrame* frame, Sheet& sheet,
                           const std::string& target_id);
  base::Value::Dict RuleValue(const Sheet& sheet, const CssSourceRule& rule);
  base::Value::Dict StyleValue(const std::string& style_sheet_id,
                               const CssSource& source, CssSpan body,
                               const std::vector<CssSourceDeclaration>& list);
  base::Value::Dict InlineStyle(blink::Element& element);
  base::Value::List RuleMatches(const std::vector<Match>& matches);

  // Sheets found after CSS.enable are announced before the answer that
  // names them.
  void AnnounceNew(blink::LocalFrame* frame, const std::string& target_id,
                   Outcome& outcome);

  DevToolsDomAgent& dom_;
  bool enabled_ = false;
  std::set<std::string> announced_;
  std::map<const blink::Element*, std::unique_ptr<Sheet>> sheets_;
  std::map<std::string, Sheet*> by_id_;
  std::map<std::string, std::unique_ptr<blink::SelectorQuery>> selectors_;
  int next_id_ = 1;
};

}  // namespace content

#endif  // CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_CSS_AGENT_H_
