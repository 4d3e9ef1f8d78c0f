/*
 * Holds the style sheet objects that script reads and edits, and turns an edit into new styling.
 * An edit to the rules ends in RulesChanged, which marks the sheet modified and its cached text
 * stale, then calls Notify to restyle the shadow hosts concerned and tell the frame.
 * StyleSheetList stores no sheets and asks the style engine each time, while adopted sheets sit in
 * a list on their document or shadow root. For a shadow tree, ShadowTreeText joins both kinds into
 * one text, taking the rules written back where script changed them and the element's own text
 * elsewhere.
 */
#include "blink/renderer/core/css/cssom/css_style_sheet.h"

#include <algorithm>

#include "blink/renderer/core/css/cssom/adopted_sheet_list.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/css/style_rule_collector.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

AdoptedSheetList::AdoptedSheetList() = default;
AdoptedSheetList::~AdoptedSheetList() = default;
void AdoptedSheetList::Clear() { sheets.clear(); }

namespace {

void SheetsChangedIn(Document& document) {
  if (DocumentLoader* loader = DocumentLoader::From(document))
    loader->frame().StyleSheetsChanged();
}

// A shadow tree's styles are its host's: the host is styled again.
void RestyleShadowTree(ShadowRoot& root) {
  if (Element* host = root.host())
    host->SetNeedsStyleRecalc();
}

// Returns a pointer into the scope itself, so a write through it changes what the scope has
// adopted. Nodes that are neither a document nor a shadow root give null, which the callers treat
// as having no adopted sheets.
AdoptedSheetList* AdoptedListOf(Node& scope) {
  if (scope.IsDocumentNode())
    return &static_cast<Document&>(scope).adopted_sheets();
  if (scope.IsShadowRoot())
    return &static_cast<ShadowRoot&>(scope).adopted_sheets();
  return nullptr;
}

}  // namespace

CSSStyleSheet::CSSStyleSheet() = default;

CSSStyleSheet::~CSSStyleSheet() {
  // Rules are reference counted and may outlive the sheet in script's hands, so they must stop
  // naming it as their parent.
  for (auto& rule : rules_)
    rule->SetParents(nullptr, nullptr);
}

scoped_refptr<CSSStyleSheet> CSSStyleSheet::Create(
    Document& document, const CSSStyleSheetInit& init) {
  scoped_refptr<CSSStyleSheet> sheet(new CSSStyleSheet());
  // These two fields go together: the flag opens replaceSync and adoption and shuts out @import,
  // and the document is the one whose scopes may adopt the sheet and which Notify searches.
  sheet->constructed_ = true;
  sheet->constructor_document_ = &document;
  sheet->media_ = init.media;
  sheet->disabled_ = init.disabled;
  sheet->href_ = document.url().spec();
  return sheet;
}

scoped_refptr<CSSStyleSheet> CSSStyleSheet::CreateForOwner(
    Element& owner, const std::string& text, const std::string& href) {
  scoped_refptr<CSSStyleSheet> sheet(new CSSStyleSheet());
  sheet->owner_ = &owner;
  sheet->href_ = href;
  if (const std::string* media = owner.FastGetAttribute("media"))
    sheet->media_ = *media;
  // SetRules is used without RulesChanged, so modified_ stays false and the owner's own text
  // remains the source until an edit is made.
  sheet->SetRules(CSSRuleParser::ParseList(text, 0));
  return sheet;
}

void CSSStyleSheet::Trace(ScriptWrappableVisitor& visitor) const {
  if (owner_)
    visitor.Trace(owner_.get());
}

std::optional<std::string> CSSStyleSheet::href() const {
  // A <style>'s sheet has none; a constructed sheet has its document's URL.
  if (href_.empty())
    return std::nullopt;
  return href_;
}

// Read from the owner's attribute at each call, so a later change of the attribute shows. A sheet
// without an owner and an empty attribute both give no title.
std::optional<std::string> CSSStyleSheet::title() const {
  if (!owner_)
    return std::nullopt;
  const std::string* title = owner_->FastGetAttribute("title");
  if (!title || title->empty())
    return std::nullopt;
  return *title;
}

scoped_refptr<MediaList> CSSStyleSheet::media() {
  // Both callbacks hold this reference, so the media list keeps the sheet alive and reads the
  // current media_ each time rather than a copy.
  scoped_refptr<CSSStyleSheet> self(this);
  return base::MakeRefCounted<MediaList>(
      self, [self] { return self->media_; },
      [self](const std::string& text) {
        // With an owner only the attribute is written here; media_ follows when SetMediaText is
        // called for the attribute change. Without one, media_ is the only store, so it is set and
        // announced directly.
        if (self->owner_) {
          // The owner's attribute is the sheet's media.
          self->owner_->SetAttributeInternal("media", text);
          return;
        }
        self->media_ = text;
        self->Notify();
      });
}

void CSSStyleSheet::setDisabled(bool disabled) {
  // Setting the same value again returns early and causes no restyle.
  if (disabled_ == disabled)
    return;
  disabled_ = disabled;
  Notify();
}

// Swaps the rules and their parent links but neither sets modified_ nor notifies, which is left to
// the caller. The old rules must be detached before the move, because afterwards they can't be
// reached from here.
void CSSStyleSheet::SetRules(CSSRuleVector rules) {
  for (auto& rule : rules_)
    rule->SetParents(nullptr, nullptr);
  rules_ = std::move(rules);
  for (auto& rule : rules_)
    rule->SetParents(this, nullptr);
  text_dirty_ = true;
}

scoped_refptr<CSSRuleList> CSSStyleSheet::cssRules() {
  // The list works on rules_ itself and not on a copy, so it needs the sheet reference passed with
  // it to keep that vector alive.
  return base::MakeRefCounted<CSSRuleList>(scoped_refptr<ScriptWrappable>(this),
                                           &rules_);
}

unsigned CSSStyleSheet::insertRule(const std::string& rule, unsigned index,
                                   ExceptionState& es) {
  if (rules_.size() >= kMaxRules) {
    es.ThrowDOMException(DOMExceptionCode::kQuotaExceededError,
                         "The sheet holds too many rules.");
    return 0;
  }
  // A constructed sheet takes no @import.
  if (constructed_) {
    std::string_view head = StripAsciiWhitespace(rule);
    // Compares the first seven characters after trimming, so "  @IMPORT url(a.css)" is caught as
    // well: the head starts with "@IMPORT", and case is ignored.
    if (head.size() >= 7 && EqualIgnoringAsciiCase(head.substr(0, 7), "@import")) {
      es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                           "Can't insert @import rules into a constructed "
                           "stylesheet.");
      return 0;
    }
  }
  unsigned at = InsertRuleInto(rules_, rule, index, this, nullptr, false, 0, es);
  // A failed insert changes nothing, so the sheet must not be marked modified or cause a restyle
  // for it.
  if (!es.HadException())
    RulesChanged();
  return at;
}

void CSSStyleSheet::deleteRule(unsigned index, ExceptionState& es) {
  DeleteRuleFrom(rules_, index, es);
  if (!es.HadException())
    RulesChanged();
}

int CSSStyleSheet::addRule(const std::string& selector, const std::string& style,
                           std::optional<unsigned> index, ExceptionState& es) {
  // For a sheet of 3 rules, addRule("p", "color: red") without an index builds "p { color: red }"
  // and inserts it at 3, the end. A failure is reported through `es`, as the return value is the
  // same either way.
  std::string text = selector + " { " + style + " }";
  insertRule(text, index.value_or(static_cast<unsigned>(rules_.size())), es);
  return -1;
}

void CSSStyleSheet::removeRule(unsigned index, ExceptionState& es) {
  deleteRule(index, es);
}

void CSSStyleSheet::replaceSync(const std::string& text, ExceptionState& es) {
  if (!constructed_) {
    es.ThrowDOMException(DOMExceptionCode::kNotAllowedError,
                         "Can't call replace on non-constructed CSSStyleSheets.");
    return;
  }
  CSSRuleVector rules = CSSRuleParser::ParseList(text, 0);
  // @import is ignored in constructed sheets.
  rules.erase(std::remove_if(rules.begin(), rules.end(),
                             [](const scoped_refptr<CSSRule>& r) {
                               return r->type() == CSSRule::kImport;
                             }),
              rules.end());
  // Longer text is cut to the first kMaxRules rules, where insertRule throws instead. The @import
  // rules are removed before this, so they don't use up the limit.
  if (rules.size() > kMaxRules)
    rules.resize(kMaxRules);
  SetRules(std::move(rules));
  RulesChanged();
}

// Unlike replaceSync this takes sheets with an owner too and keeps @import rules. RulesChanged
// then sets modified_, so Text() replaces the owner's text as the source.
void CSSStyleSheet::ReplaceText(const std::string& text) {
  CSSRuleVector rules = CSSRuleParser::ParseList(text, 0);
  if (rules.size() > kMaxRules)
    rules.resize(kMaxRules);
  SetRules(std::move(rules));
  RulesChanged();
}

// From here on Notify does nothing for this sheet, since a sheet made for an owner has no
// constructor document. Script can still hold it and read its rules.
void CSSStyleSheet::OwnerGone() {
  owner_ = nullptr;
}

// The text is rebuilt only when it is asked for after a change, so a run of edits costs one join.
// The returned reference is to the cache, whose content changes at the next rebuild.
const std::string& CSSStyleSheet::Text() const {
  if (text_dirty_) {
    text_ = JoinRules(rules_, "");
    text_dirty_ = false;
  }
  return text_;
}

void CSSStyleSheet::RulesChanged() {
  // Both flags are set before Notify, so that whatever it reaches already sees the sheet as
  // modified and its text as stale.
  modified_ = true;
  text_dirty_ = true;
  Notify();
}

// A sheet with an owner affects the tree its owner is in. A constructed sheet keeps no record of
// its adopters, so the document and its shadow trees are searched for them.
void CSSStyleSheet::Notify() {
  if (owner_) {
    if (ShadowRoot* root = owner_->ContainingShadowRoot())
      RestyleShadowTree(*root);
    SheetsChangedIn(owner_->GetDocument());
  } else if (constructor_document_) {
    // The shadow trees that adopted the sheet.
    Node::ForEachShadowIncludingInclusiveDescendant(
        *constructor_document_, [this](Node& n) {
          if (!n.IsShadowRoot())
            return;
          auto& root = static_cast<ShadowRoot&>(n);
          for (const auto& sheet : root.adopted_sheets().sheets) {
            if (sheet.get() == this) {
              RestyleShadowTree(root);
              // A root may list the same sheet twice, and one restyle of its host covers both.
              break;
            }
          }
        });
    SheetsChangedIn(*constructor_document_);
  }
}

// --- StyleSheetList

StyleSheetList::StyleSheetList(Document& document) : scope_(&document) {}
StyleSheetList::StyleSheetList(ShadowRoot& root) : scope_(&root) {}
StyleSheetList::~StyleSheetList() = default;

void StyleSheetList::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(scope_.get());
}

// Built afresh from the style engine on each call, so length() and item() follow the document, and
// an index may name another sheet after a change.
std::vector<CSSStyleSheet*> StyleSheetList::Sheets() const {
  std::vector<CSSStyleSheet*> out;
  DocumentLoader* loader = DocumentLoader::From(scope_->GetDocument());
  if (!loader)
    return out;
  StyleEngine& engine = loader->GetStyleEngine();
  for (Element* owner : engine.SheetOwners()) {
    // The engine's owners come from more than one tree; comparing tree roots keeps a shadow tree's
    // sheets out of the document's list and the reverse.
    if (&owner->TreeRoot() != scope_.get())
      continue;
    if (CSSStyleSheet* sheet = engine.SheetFor(*owner))
      out.push_back(sheet);
  }
  return out;
}

unsigned StyleSheetList::length() const {
  return static_cast<unsigned>(Sheets().size());
}

CSSStyleSheet* StyleSheetList::item(unsigned index) const {
  std::vector<CSSStyleSheet*> sheets = Sheets();
  return index < sheets.size() ? sheets[index] : nullptr;
}

// --- adopted sheets

std::vector<scoped_refptr<CSSStyleSheet>> AdoptedStyleSheets::Get(Node& scope) {
  AdoptedSheetList* list = AdoptedListOf(scope);
  // The caller gets a copy of the list, so changing it adopts nothing until it is passed to Set.
  return list ? list->sheets : std::vector<scoped_refptr<CSSStyleSheet>>();
}

void AdoptedStyleSheets::Set(Node& scope,
                             std::vector<scoped_refptr<CSSStyleSheet>> sheets,
                             ExceptionState& es) {
  AdoptedSheetList* list = AdoptedListOf(scope);
  if (!list)
    return;
  // All sheets are checked before the list is touched, so one unsuitable sheet leaves the earlier
  // list whole. Order and duplicates are kept as given.
  for (const auto& sheet : sheets) {
    if (!sheet->IsConstructed()) {
      es.ThrowDOMException(DOMExceptionCode::kNotAllowedError,
                           "Can't adopt non-constructed stylesheets.");
      return;
    }
    if (sheet->ConstructorDocument() != &scope.GetDocument()) {
      es.ThrowDOMException(DOMExceptionCode::kNotAllowedError,
                           "Sharing constructed stylesheets in multiple "
                           "documents is not allowed");
      return;
    }
  }
  list->sheets = std::move(sheets);
  if (scope.IsShadowRoot())
    RestyleShadowTree(static_cast<ShadowRoot&>(scope));
  SheetsChangedIn(scope.GetDocument());
}

std::vector<AdoptedStyleSheets::Text> AdoptedStyleSheets::TextsFor(
    const Node& scope) {
  std::vector<Text> out;
  AdoptedSheetList* list = AdoptedListOf(const_cast<Node&>(scope));
  if (!list)
    return out;
  // Disabled sheets are left out here, but media is only handed on with the text and not
  // evaluated.
  for (const auto& sheet : list->sheets) {
    if (!sheet->disabled())
      out.push_back({sheet->Text(), sheet->MediaText()});
  }
  return out;
}

std::string AdoptedStyleSheets::ShadowTreeText(ShadowRoot& root) {
  std::string text;
  DocumentLoader* loader = DocumentLoader::From(root.GetDocument());
  for (Node* n = root.firstChild(); n; n = n->NextInPreOrder(&root)) {
    if (!n->IsElementNode() || !static_cast<Element*>(n)->HasTagName("style"))
      continue;
    auto* style = static_cast<Element*>(n);
    CSSStyleSheet* sheet =
        loader ? loader->GetStyleEngine().SheetFor(*style) : nullptr;
    if (sheet && sheet->disabled())
      continue;
    // An unmodified sheet uses the element's text as written; once script has edited the rules,
    // only Text() has the edits. With no loader or no sheet, the element's text is all there is.
    text += (sheet && sheet->RulesModified() ? sheet->Text()
                                             : style->DescendantTextContent()) +
            "\n";
  }
  // Adopted text comes last, so it wins over an equally specific rule of the tree's own sheets. A
  // sheet with media "print" is wrapped as "@media print { ... }" to keep its condition in the
  // joined text.
  for (const Text& adopted : TextsFor(root)) {
    if (adopted.media.empty())
      text += adopted.text + "\n";
    else
      text += "@media " + adopted.media + " {\n" + adopted.text + "\n}\n";
  }
  return text;
}

// --- CSS

bool CSSNamespace::supports(const std::string& property,
                            const std::optional<std::string>& value) {
  // The two-argument form is turned into a condition: ("display", "grid") is evaluated as
  // "(display: grid)". The checks on name and value keep either from adding further syntax to that
  // condition.
  if (value) {
    std::string name(StripAsciiWhitespace(property));
    // A name with anything but name characters is no property.
    for (char c : name) {
      if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
            static_cast<unsigned char>(c) >= 0x80))
        return false;
    }
    if (value->find_first_of(";{}") != std::string::npos)
      return false;
    return StyleRuleCollector::EvaluateSupports("(" + name + ": " + *value + ")");
  }
  // A bare declaration is taken as if it were in parentheses.
  return StyleRuleCollector::EvaluateSupports(property) ||
         StyleRuleCollector::EvaluateSupports("(" + property + ")");
}

std::string CSSNamespace::escape(const std::string& ident) {
  // CSSOM's serialize-an-identifier, on UTF-8 (bytes >= 0x80 pass).
  std::string out;
  const size_t n = ident.size();
  auto hex = [&out](unsigned c) {
    char buf[12];
    // The trailing space ends the escape. Without it "1a" would become "\31a", which reads as the
    // single code point 31A, instead of "\31 a".
    snprintf(buf, sizeof(buf), "\\%x ", c);
    out += buf;
  };
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(ident[i]);
    if (c == 0) {
      out += "\xEF\xBF\xBD";
    } else if ((c >= 0x01 && c <= 0x1f) || c == 0x7f) {
      hex(c);
    } else if (i == 0 && c >= '0' && c <= '9') {
      // An identifier can't start with a digit, nor with a hyphen and a digit, so "-1" becomes
      // "-\31 " in the next branch. A backslash straight before the digit would itself be read as
      // a hex escape.
      hex(c);
    } else if (i == 1 && c >= '0' && c <= '9' && ident[0] == '-') {
      hex(c);
    } else if (i == 0 && c == '-' && n == 1) {
      out += "\\-";
    } else if (c >= 0x80 || c == '-' || c == '_' || isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      // Other ASCII characters are punctuation or a space and take a plain backslash: "a.b"
      // becomes "a\.b".
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace blink
