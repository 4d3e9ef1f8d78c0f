/*
 * Answers the protocol's CSS domain for one frame's document: it lists the style sheets, tells
 * which rules match an element, and writes edited text back. Run is the entry, and it puts
 * results, errors and events into the caller's Outcome. Each sheet is keyed by its owner element,
 * and SourceOf keeps a parsed copy of its text, from which rules, spans and positions are read.
 * The engine still decides selectors, media and supports conditions, so MatchesOf combines that
 * parsed text with the engine's answers. Rule pointers lead into the parsed copy, so they must be
 * turned into protocol values before SourceOf can replace it.
 */
#include "content/renderer/devtools/devtools_css_agent.h"

#include <algorithm>
#include <optional>
#include <set>

#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "blink/renderer/core/css/selector_query.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/css/style_rule_collector.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "content/renderer/devtools/devtools_dom_agent.h"

namespace content {

namespace {

// Run treats a name it has no branch for as CSS.getMatchedStylesForNode, so a method added here
// needs its own branch there. CSS.enable is taken by Run but not listed, so Handles answers false
// for it.
constexpr const char* kMethods[] = {
    "CSS.getMatchedStylesForNode", "CSS.getInlineStylesForNode",
    "CSS.getStyleSheetText",       "CSS.setStyleSheetText",
    "CSS.setStyleTexts",           "CSS.getMediaQueries",
};

// Inline styles have no Sheet, so their id carries the node id instead: node 42 is "inline:42".
// InlineStyle writes this form and CSS.setStyleTexts reads it back.
constexpr char kInlinePrefix[] = "inline:";

// Spans are byte offsets into the source text, while the protocol wants lines and columns. SpanOf
// is the way back, and both must use the same source, since an offset means nothing in another
// text.
base::Value::Dict RangeValue(const CssSource& source, CssSpan span) {
  CssPosition start = source.PositionOf(span.begin);
  CssPosition end = source.PositionOf(span.end);
  base::Value::Dict range;
  range.Set("startLine", start.line);
  range.Set("startColumn", start.column);
  range.Set("endLine", end.line);
  range.Set("endColumn", end.column);
  return range;
}

// The span a protocol range names in `source`; null when it is outside.
std::optional<CssSpan> SpanOf(const CssSource& source,
                              const base::Value::Dict* range) {
  // A missing range, a missing field, a position the source does not have and an end before the
  // start all give null. An empty range is accepted, and an edit there is a plain insertion.
  if (!range)
    return std::nullopt;
  std::optional<int> start_line = range->FindInt("startLine");
  std::optional<int> start_column = range->FindInt("startColumn");
  std::optional<int> end_line = range->FindInt("endLine");
  std::optional<int> end_column = range->FindInt("endColumn");
  if (!start_line || !start_column || !end_line || !end_column)
    return std::nullopt;
  std::optional<size_t> begin = source.OffsetOf({*start_line, *start_column});
  std::optional<size_t> end = source.OffsetOf({*end_line, *end_column});
  if (!begin || !end || *end < *begin)
    return std::nullopt;
  return CssSpan{*begin, *end};
}

// Counts UTF-16 units in UTF-8 text. Continuation bytes (10xxxxxx) are skipped, and a lead byte
// from 0xF0 up counts two, for a surrogate pair. So C3 A9 counts 1 and F0 9F 98 80 counts 2.
int Utf16Length(const std::string& text) {
  int length = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80)
      length += c >= 0xF0 ? 2 : 1;
  }
  return length;
}

// Tells a sheet written in the page from one loaded through an href. Header picks the URL and
// isInline by it.
bool IsStyleOwner(const blink::Element& element) {
  return element.localName() == "style";
}

}  // namespace

// One rule that matched an element. The sheet and rule are borrowed: the rule lies in
// sheet->source and dies when SourceOf parses a new text.
struct DevToolsCssAgent::Match {
  const Sheet* sheet;
  const CssSourceRule* rule;
  // Indexes into rule->selectors of those that matched, in rising order.
  std::vector<int> selectors;
  // The highest specificity among the matched selectors only; one that did not match does not
  // raise the rule.
  uint32_t specificity;
  // The rule's place across the sheets walked, which breaks ties between equal specificities.
  size_t order;
};

DevToolsCssAgent::DevToolsCssAgent(DevToolsDomAgent& dom) : dom_(dom) {}
DevToolsCssAgent::~DevToolsCssAgent() = default;

// static
bool DevToolsCssAgent::Handles(const std::string& method) {
  for (const char* name : kMethods) {
    if (method == name)
      return true;
  }
  return false;
}

// by_id_ points into sheets_, so the two are cleared together. next_id_ keeps counting, so an old
// id does not come to name a new sheet, and enabled_ stays as it was.
void DevToolsCssAgent::Reset() {
  sheets_.clear();
  by_id_.clear();
  announced_.clear();
}

// Adds an event for each sheet not yet announced. Run calls it on CSS.enable and again before
// matching rules, so a sheet that joined the page in between is announced in the same outcome that
// first names it.
void DevToolsCssAgent::AnnounceNew(blink::LocalFrame* frame,
                                   const std::string& target_id,
                                   Outcome& outcome) {
  if (!enabled_)
    return;
  for (Sheet* sheet : AllSheets(frame)) {
    if (!announced_.insert(sheet->id).second)
      continue;
    base::Value::Dict event;
    event.Set("header", Header(frame, *sheet, target_id));
    outcome.events.emplace_back("CSS.styleSheetAdded", std::move(event));
  }
}

// Finds or makes the record of an owner element. The key is a bare address; the reference held in
// the record keeps the element alive, so that address cannot pass to another element while the
// entry exists.
DevToolsCssAgent::Sheet& DevToolsCssAgent::SheetOf(blink::Element& owner) {
  std::unique_ptr<Sheet>& slot = sheets_[&owner];
  if (!slot) {
    slot = std::make_unique<Sheet>();
    slot->id = "style-sheet-" + std::to_string(next_id_++);
    slot->owner = scoped_refptr<blink::Element>(&owner);
    by_id_[slot->id] = slot.get();
  }
  return *slot;
}

DevToolsCssAgent::Sheet* DevToolsCssAgent::SheetById(const std::string& id) {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : it->second;
}

// Takes the sheets in the engine's order, on which the tie-break in MatchesOf rests, and makes
// records for owners not seen before. A document without a loader has none.
std::vector<DevToolsCssAgent::Sheet*> DevToolsCssAgent::AllSheets(
    blink::LocalFrame* frame) {
  std::vector<Sheet*> out;
  blink::DocumentLoader* loader =
      blink::DocumentLoader::From(*frame->GetDocument());
  if (!loader)
    return out;
  for (blink::Element* owner : loader->GetStyleEngine().SheetOwners())
    out.push_back(&SheetOf(*owner));
  return out;
}

// A sheet styles only the tree it stands in. Comparing roots keeps document sheets away from
// elements in a shadow tree, and the other way round.
std::vector<DevToolsCssAgent::Sheet*> DevToolsCssAgent::SheetsFor(
    blink::LocalFrame* frame, blink::Element& element) {
  std::vector<Sheet*> out;
  for (Sheet* sheet : AllSheets(frame)) {
    if (&sheet->owner->TreeRoot() == &element.TreeRoot())
      out.push_back(sheet);
  }
  return out;
}

// Brings the sheet's parsed text up to date and returns it. The reference holds until a later call
// finds a different text, which also ends the life of the rules taken from it.
const CssSource& DevToolsCssAgent::SourceOf(blink::LocalFrame* frame,
                                            Sheet& sheet) {
  blink::StyleEngine& engine =
      blink::DocumentLoader::From(*frame->GetDocument())->GetStyleEngine();
  blink::CSSStyleSheet* object = engine.SheetFor(*sheet.owner);
  std::string text;
  // Text from an edit counts only while the engine still has the same sheet object and reports its
  // rules as modified. Otherwise the edit is forgotten and the engine's text is used.
  if (sheet.edited_sheet && object == sheet.edited_sheet &&
      object->RulesModified()) {
    text = sheet.edited_text;
  } else {
    sheet.edited_sheet = nullptr;
    sheet.edited_text.clear();
    for (const blink::ActiveStyleSheet& active : engine.ActiveStyleSheets()) {
      if (active.owner == sheet.owner.get()) {
        text = active.text;
        break;
      }
    }
    // A sheet that is not among the active ones, or is there with empty text, is read from its
    // object instead.
    if (text.empty() && object)
      text = object->Text();
  }
  // Parsing again only on a change keeps rule pointers valid across repeated calls, which
  // MatchesOf makes for the element and then for each ancestor.
  if (!sheet.source || sheet.source->text() != text)
    sheet.source = std::make_unique<CssSource>(std::move(text));
  return *sheet.source;
}

// Parsed selectors are cached by their text. A null result is stored too, so a text that gave none
// is not parsed again. The result depends on the text alone, so Reset need not drop it.
const blink::SelectorQuery* DevToolsCssAgent::Selector(
    const std::string& text) {
  auto it = selectors_.find(text);
  if (it == selectors_.end()) {
    it = selectors_.emplace(text, blink::SelectorQuery::Parse(text)).first;
  }
  return it->second.get();
}

// Collects the rules that apply to the element, weakest first. Matches on its pseudo-elements go
// into `pseudos` by name; with null they are left out, as Run does for ancestors.
std::vector<DevToolsCssAgent::Match> DevToolsCssAgent::MatchesOf(
    blink::LocalFrame* frame, blink::Element& element,
    std::map<std::string, std::vector<Match>>* pseudos) {
  std::vector<Match> out;
  blink::StyleEngine& engine =
      blink::DocumentLoader::From(*frame->GetDocument())->GetStyleEngine();
  blink::LocalFrameView* view = frame->View();
  size_t order = 0;
  for (Sheet* sheet : SheetsFor(frame, element)) {
    blink::CSSStyleSheet* object = engine.SheetFor(*sheet->owner);
    if (object && object->disabled())
      continue;
    // The owner's media attribute governs the whole sheet. Without a view it is not tested, while
    // the check below drops any rule that stands inside a media condition.
    std::optional<std::string> owner_media = sheet->owner->getAttribute("media");
    if (owner_media && !owner_media->empty() && view &&
        !view->MatchMedia(*owner_media)) {
      continue;
    }
    const CssSource& source = SourceOf(frame, *sheet);
    for (const CssSourceRule& rule : source.rules()) {
      // Counted before the conditions are checked; gaps do no harm, since only the relative order
      // is used.
      ++order;
      // Nested conditions must all hold: one failed media or supports condition around the rule
      // drops it.
      bool applies = true;
      for (const std::string& media : rule.media)
        applies = applies && view && view->MatchMedia(media);
      for (const std::string& supports : rule.supports)
        applies = applies && blink::StyleRuleCollector::EvaluateSupports(supports);
      if (!applies)
        continue;
      Match match{sheet, &rule, {}, 0, order};
      std::map<std::string, Match> pseudo_matches;
      // One rule can yield several matches. For a `p` element, `p, p::before, p::after` gives
      // selector 0 to the element's own list, 1 to the first pseudo-element's and 2 to the
      // second's, each with its own specificity.
      for (size_t i = 0; i < rule.selectors.size(); ++i) {
        const blink::SelectorQuery* query = Selector(rule.selectors[i]);
        // Each text should be a single selector, and index 0 is used below. One that gives no
        // query, or a list of another length, is passed over without dropping the rest of the
        // rule.
        if (!query || query->size() != 1)
          continue;
        std::string own_pseudo = query->PseudoElement(0);
        Match* into = &match;
        if (own_pseudo.empty()) {
          if (!query->MatchesAt(0, element))
            continue;
        } else {
          if (!pseudos || !query->MatchesAt(0, element, &own_pseudo))
            continue;
          // The entry is made at the first selector that matches, so a pseudo-element without a
          // match gets none. Later selectors for the same name join it.
          into = &pseudo_matches
                      .try_emplace(own_pseudo, Match{sheet, &rule, {}, 0, order})
                      .first->second;
        }
        into->selectors.push_back(static_cast<int>(i));
        into->specificity = std::max(into->specificity, query->Specificity(0));
      }
      if (!match.selectors.empty())
        out.push_back(std::move(match));
      for (auto& [name, pseudo_match] : pseudo_matches)
        (*pseudos)[name].push_back(std::move(pseudo_match));
    }
  }
  // The pane lists them from the weakest up.
  auto weaker = [](const Match& a, const Match& b) {
    if (a.specificity != b.specificity)
      return a.specificity < b.specificity;
    return a.order < b.order;
  };
  std::stable_sort(out.begin(), out.end(), weaker);
  if (pseudos) {
    for (auto& [name, list] : *pseudos)
      std::stable_sort(list.begin(), list.end(), weaker);
  }
  return out;
}

// Describes one block of declarations, of a rule or of a style attribute. `body` and the
// declaration spans must be offsets into `source`, as the slices and ranges are cut from it.
base::Value::Dict DevToolsCssAgent::StyleValue(
    const std::string& style_sheet_id, const CssSource& source, CssSpan body,
    const std::vector<CssSourceDeclaration>& list) {
  const std::string& text = source.text();
  base::Value::List properties;
  for (const CssSourceDeclaration& declaration : list) {
    base::Value::Dict property;
    property.Set("name", declaration.name);
    // As written: the pane shows the value whole.
    property.Set("value", declaration.important ? declaration.value + " !important"
                                                : declaration.value);
    property.Set("important", declaration.important);
    property.Set("implicit", false);
    property.Set("text", text.substr(declaration.span.begin,
                                     declaration.span.end -
                                         declaration.span.begin));
    // The engine is asked whether it supports the declaration, without the priority: `color: red
    // !important` is tested as `(color: red)`. A disabled one is not tested and counts as parsed.
    property.Set("parsedOk",
                 declaration.disabled ||
                     blink::StyleRuleCollector::EvaluateSupports(
                         "(" + declaration.name + ": " + declaration.value +
                         ")"));
    property.Set("disabled", declaration.disabled);
    property.Set("range", RangeValue(source, declaration.span));
    properties.Append(std::move(property));
  }
  base::Value::Dict style;
  style.Set("styleSheetId", style_sheet_id);
  style.Set("cssProperties", std::move(properties));
  style.Set("shorthandEntries", base::Value::List());
  style.Set("cssText", text.substr(body.begin, body.end - body.begin));
  style.Set("range", RangeValue(source, body));
  return style;
}

// Reads sheet.source without refreshing it, since a refresh could free the very rule being
// described. SourceOf must have run before; MatchesOf sees to that.
base::Value::Dict DevToolsCssAgent::RuleValue(const Sheet& sheet,
                                              const CssSourceRule& rule) {
  const CssSource& source = *sheet.source;
  base::Value::List selectors;
  for (size_t i = 0; i < rule.selectors.size(); ++i) {
    base::Value::Dict selector;
    selector.Set("text", rule.selectors[i]);
    // selector_spans runs parallel to selectors, so the same index serves both.
    selector.Set("range", RangeValue(source, rule.selector_spans[i]));
    selectors.Append(std::move(selector));
  }
  base::Value::Dict selector_list;
  selector_list.Set("selectors", std::move(selectors));
  selector_list.Set("text", rule.selector_text);
  base::Value::Dict out;
  out.Set("styleSheetId", sheet.id);
  out.Set("selectorList", std::move(selector_list));
  out.Set("origin", "regular");
  out.Set("style", StyleValue(sheet.id, source, rule.body, rule.declarations));
  if (!rule.media.empty()) {
    base::Value::List media;
    // Innermost first, as the pane shows them.
    for (auto it = rule.media.rbegin(); it != rule.media.rend(); ++it) {
      base::Value::Dict entry;
      entry.Set("text", *it);
      entry.Set("source", "mediaRule");
      entry.Set("styleSheetId", sheet.id);
      media.Append(std::move(entry));
    }
    out.Set("media", std::move(media));
  }
  return out;
}

// The whole attribute is the block, so ranges count from the start of its value, not from the
// page's markup. A missing attribute is treated as empty text.
base::Value::Dict DevToolsCssAgent::InlineStyle(blink::Element& element) {
  CssSource source(element.getAttribute("style").value_or(""));
  const std::string& text = source.text();
  return StyleValue(kInlinePrefix + std::to_string(dom_.IdFor(&element)),
                    source, {0, text.size()},
                    CssSource::ParseDeclarations(text, 0, text.size()));
}

base::Value::List DevToolsCssAgent::RuleMatches(
    const std::vector<Match>& matches) {
  base::Value::List out;
  for (const Match& match : matches) {
    base::Value::Dict entry;
    entry.Set("rule", RuleValue(*match.sheet, *match.rule));
    base::Value::List selectors;
    // These index the selectorList that RuleValue writes, which holds the rule's selectors whether
    // they matched or not.
    for (int i : match.selectors)
      selectors.Append(i);
    entry.Set("matchingSelectors", std::move(selectors));
    out.Append(std::move(entry));
  }
  return out;
}

base::Value::Dict DevToolsCssAgent::Header(blink::LocalFrame* frame,
                                           Sheet& sheet,
                                           const std::string& target_id) {
  const CssSource& source = SourceOf(frame, sheet);
  blink::Element& owner = *sheet.owner;
  base::Value::Dict header;
  header.Set("styleSheetId", sheet.id);
  header.Set("frameId", target_id);
  // A style element has no address of its own and reports the document's. Other owners report
  // their href resolved against the document, or the document's URL when they have none.
  std::string url = frame->GetDocument()->url().spec();
  if (!IsStyleOwner(owner)) {
    std::optional<std::string> href = owner.getAttribute("href");
    if (href)
      url = frame->GetDocument()->CompleteURL(*href).spec();
  }
  header.Set("sourceURL", url);
  header.Set("origin", "regular");
  header.Set("title", owner.getAttribute("title").value_or(""));
  header.Set("ownerNode", dom_.IdFor(&owner));
  header.Set("disabled", false);
  header.Set("isInline", IsStyleOwner(owner));
  // Positions count from the start of the sheet's own text, for a style element too, which agrees
  // with the ranges given for its rules.
  header.Set("startLine", 0);
  header.Set("startColumn", 0);
  // In UTF-16 units, not the bytes that text().size() would give.
  header.Set("length", Utf16Length(source.text()));
  CssPosition end = source.PositionOf(source.text().size());
  header.Set("endLine", end.line);
  header.Set("endColumn", end.column);
  return header;
}

void DevToolsCssAgent::Run(blink::LocalFrame* frame,
                           const std::string& target_id,
                           const std::string& method,
                           const base::Value::Dict& params, Outcome& outcome) {
  if (method == "CSS.enable") {
    // The sheets the page has now; the pane lists them by these.
    enabled_ = true;
    // Forgetting what was announced makes a repeated enable list all current sheets again.
    announced_.clear();
    AnnounceNew(frame, target_id, outcome);
    return;
  }
  if (method == "CSS.getMediaQueries") {
    outcome.result.Set("medias", base::Value::List());
    return;
  }
  if (method == "CSS.getStyleSheetText" || method == "CSS.setStyleSheetText") {
    const std::string* id = params.FindString("styleSheetId");
    Sheet* sheet = id ? SheetById(*id) : nullptr;
    if (!sheet) {
      outcome.error = "No style sheet with given id found";
      return;
    }
    if (method == "CSS.setStyleSheetText") {
      const std::string* text = params.FindString("text");
      blink::CSSStyleSheet* object =
          blink::DocumentLoader::From(*frame->GetDocument())
              ->GetStyleEngine()
              .SheetFor(*sheet->owner);
      if (!text || !object) {
        outcome.error = "Style sheet cannot be edited";
        return;
      }
      // The new text and the object it went into are recorded together, as SourceOf needs both to
      // recognise the edit. The parsed copy is left until the next SourceOf call.
      object->ReplaceText(*text);
      sheet->edited_text = *text;
      sheet->edited_sheet = object;
      return;
    }
    outcome.result.Set("text", SourceOf(frame, *sheet).text());
    return;
  }
  if (method == "CSS.setStyleTexts") {
    const base::Value::List* edits = params.FindList("edits");
    if (!edits) {
      outcome.code = -32602;
      outcome.error = "Invalid parameters: edits: array expected";
      return;
    }
    base::Value::List styles;
    // Edits run one after another, so a later range on the same sheet refers to the text the
    // earlier edits left. The first that fails ends the command: those before it stay applied, and
    // no styles are returned.
    for (const base::Value& edit_value : *edits) {
      const base::Value::Dict* edit =
          edit_value.is_dict() ? &edit_value.GetDict() : nullptr;
      const std::string* id = edit ? edit->FindString("styleSheetId") : nullptr;
      const std::string* text = edit ? edit->FindString("text") : nullptr;
      if (!id || !text) {
        outcome.code = -32602;
        outcome.error = "Invalid parameters: styleSheetId and text are required";
        return;
      }
      const base::Value::Dict* range = edit->FindDict("range");
      // Inline ids are sorted out first, because by_id_ does not hold them.
      if (id->rfind(kInlinePrefix, 0) == 0) {
        base::Value::Dict node_params;
        // sizeof counts the closing null, so 8 - 1 skips the seven characters of the prefix:
        // "inline:42" gives 42. Text that is not a number gives 0.
        node_params.Set("nodeId",
                        std::atoi(id->c_str() + sizeof(kInlinePrefix) - 1));
        std::string error;
        blink::Node* node = dom_.NodeFor(node_params, &error);
        if (!node || !node->IsElementNode()) {
          outcome.error = "No style sheet with given id found";
          return;
        }
        auto* element = static_cast<blink::Element*>(node);
        CssSource old(element->getAttribute("style").value_or(""));
        std::optional<CssSpan> span = SpanOf(old, range);
        if (!span) {
          outcome.error = "Specified range is out of bounds";
          return;
        }
        // Splices the text in place of the span. In `color:red`, the span 6 to 9 with `blue` gives
        // `color:blue`.
        std::string updated = old.text().substr(0, span->begin) + *text +
                              old.text().substr(span->end);
        blink::ExceptionState es;
        element->setAttribute("style", updated, es);
        // Built from the attribute read back after the write, so the reply has fresh ranges for
        // the next edit.
        styles.Append(InlineStyle(*element));
        continue;
      }
      Sheet* sheet = SheetById(*id);
      blink::CSSStyleSheet* object =
          sheet ? blink::DocumentLoader::From(*frame->GetDocument())
                      ->GetStyleEngine()
                      .SheetFor(*sheet->owner)
                : nullptr;
      if (!sheet || !object) {
        outcome.error = "No style sheet with given id found";
        return;
      }
      // Parsed from the sheet's current text, so the range is checked against what an earlier edit
      // in this list left.
      const CssSource& old = SourceOf(frame, *sheet);
      std::optional<CssSpan> span = SpanOf(old, range);
      if (!span) {
        outcome.error = "Specified range is out of bounds";
        return;
      }
      std::string updated = old.text().substr(0, span->begin) + *text +
                            old.text().substr(span->end);
      object->ReplaceText(updated);
      sheet->edited_text = updated;
      sheet->edited_sheet = object;
      // Parses the new text and so may free `old`, which must not be used from here on. The span
      // is a copy and still marks the start, as the text before it did not change.
      const CssSource& now = SourceOf(frame, *sheet);
      // The style the edit wrote: the rule whose block starts where the
      // edit did (the pane sends a block whole), else the one around it.
      const CssSourceRule* edited = nullptr;
      for (const CssSourceRule& rule : now.rules()) {
        if (rule.body.begin == span->begin) {
          edited = &rule;
          break;
        }
        // Keeps the first block around the edit but goes on looking, so a later block that starts
        // exactly there still wins. Both ends count as inside.
        if (!edited && rule.body.begin <= span->begin &&
            span->begin <= rule.body.end) {
          edited = &rule;
        }
      }
      // By now the sheet already has the new text; the error concerns only the style to be
      // returned.
      if (!edited) {
        outcome.error = "The edit left no style at the given range";
        return;
      }
      styles.Append(StyleValue(sheet->id, now, edited->body,
                               edited->declarations));
    }
    outcome.result.Set("styles", std::move(styles));
    return;
  }

  // The rest ask about an element.
  std::string error;
  blink::Node* node = dom_.NodeFor(params, &error);
  if (!node) {
    outcome.error = error;
    return;
  }
  if (!node->IsElementNode()) {
    outcome.error = "Node is not an Element";
    return;
  }
  auto* element = static_cast<blink::Element*>(node);
  if (method == "CSS.getInlineStylesForNode") {
    outcome.result.Set("inlineStyle", InlineStyle(*element));
    return;
  }
  // CSS.getMatchedStylesForNode.
  AnnounceNew(frame, target_id, outcome);
  outcome.result.Set("inlineStyle", InlineStyle(*element));
  std::map<std::string, std::vector<Match>> pseudos;
  // MatchesOf also fills `pseudos`, so it must run before the loop below. Those matches are turned
  // into values before the ancestor walk, whose SourceOf calls might replace the rules they point
  // to.
  outcome.result.Set("matchedCSSRules",
                     RuleMatches(MatchesOf(frame, *element, &pseudos)));
  base::Value::List pseudo_elements;
  for (const auto& [name, matches] : pseudos) {
    base::Value::Dict entry;
    entry.Set("pseudoType", name);
    entry.Set("matches", RuleMatches(matches));
    pseudo_elements.Append(std::move(entry));
  }
  outcome.result.Set("pseudoElements", std::move(pseudo_elements));
  base::Value::List inherited;
  // Nearest ancestor first, with an entry even where nothing matched, so the place in the list
  // tells the distance: entry 0 is the parent. The walk ends where the parent is not an element,
  // such as at a shadow root.
  for (blink::Element* ancestor = element->parentElement(); ancestor;
       ancestor = ancestor->parentElement()) {
    base::Value::Dict entry;
    if (ancestor->hasAttribute("style"))
      entry.Set("inlineStyle", InlineStyle(*ancestor));
    // The ancestor's matching rules are given whole, not cut down to the properties that inherit.
    entry.Set("matchedCSSRules",
              RuleMatches(MatchesOf(frame, *ancestor, nullptr)));
    inherited.Append(std::move(entry));
  }
  outcome.result.Set("inherited", std::move(inherited));
  outcome.result.Set("cssKeyframesRules", base::Value::List());
}

}  // namespace content
