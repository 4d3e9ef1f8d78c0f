/*
 * Keeps a list of CSS declarations as text and gives script access to it, for a style attribute, a
 * style sheet rule or an element's computed style. Text is split by ParseDeclarations; a change
 * edits the list, and Commit then writes it back to the attribute or notifies the rule. Computed
 * objects leave the list empty and ask the document's layout on each read. An inline object holds
 * a reference to its element, and the element's pointer back to it is cleared on destruction.
 */
#include "blink/renderer/core/css/css_style_declaration.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

CSSStyleDeclaration::CSSStyleDeclaration(Element& element)
    : element_(&element) {
  if (const std::string* style = element.FastGetAttribute("style"))
    Parse(*style);
}

// Does not read the style attribute: with `computed_` set, values come from the layout.
CSSStyleDeclaration::CSSStyleDeclaration(Element& element, bool computed)
    : element_(&element), computed_(computed) {}

scoped_refptr<CSSStyleDeclaration> CSSStyleDeclaration::CreateComputed(
    Element& element) {
  return scoped_refptr<CSSStyleDeclaration>(
      new CSSStyleDeclaration(element, true));
}

scoped_refptr<CSSStyleDeclaration> CSSStyleDeclaration::CreateForRule(
    RuleOwner* owner, const std::string& block) {
  scoped_refptr<CSSStyleDeclaration> style(new CSSStyleDeclaration());
  style->rule_owner_ = owner;
  // Kept apart from `rule_owner_`, which RuleGone sets to null. Commit can then still tell a
  // rule's declarations from an inline style and stay away from `element_`, which is null here.
  style->for_rule_ = true;
  style->Parse(block);
  return style;
}

CSSStyleDeclaration::~CSSStyleDeclaration() {
  // Computed objects are left out because the element's pointer refers to the inline style;
  // clearing it for them would cut off a live inline object.
  if (!computed_ && element_)
    element_->inline_style_ = nullptr;
}

// On true an exception has been thrown, and the caller must return without changing anything.
bool CSSStyleDeclaration::RefuseChange(const std::string& property,
                                       ExceptionState& es) const {
  if (!computed_)
    return false;
  es.ThrowDOMException(DOMExceptionCode::kNoModificationAllowedError,
                       "These styles are computed, and therefore the '" +
                           property + "' property is read-only.");
  return true;
}

void CSSStyleDeclaration::Trace(ScriptWrappableVisitor& visitor) const {
  if (element_)
    visitor.Trace(element_.get());
}

namespace {

std::string Trimmed(std::string_view s) {
  return std::string(StripAsciiWhitespace(s));
}

bool IsCustomProperty(const std::string& name) {
  // At least one character has to follow the two dashes. Custom names keep their case in
  // NormalizeName, so "--Foo" and "--foo" are two properties while "COLOR" becomes "color".
  return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

std::string NormalizeName(const std::string& name) {
  return IsCustomProperty(name) ? name : AsciiLower(name);
}

bool IsValidPropertyName(const std::string& name) {
  if (name.empty())
    return false;
  // Taken as unsigned char so that isalnum gets a value in its range and the bytes of non-ASCII
  // UTF-8 characters pass the 0x80 test.
  for (unsigned char c : name) {
    if (!(isalnum(c) || c == '-' || c == '_' || c >= 0x80))
      return false;
  }
  return true;
}

}  // namespace

std::vector<CSSStyleDeclaration::Declaration>
CSSStyleDeclaration::ParseDeclarations(const std::string& text) {
  std::vector<Declaration> out;
  // Split on ';' outside strings and brackets.
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    char quote = 0;
    int depth = 0;
    // Finds the end of one declaration. In "background: url(a;b); color: red" the first semicolon
    // is at depth 1 and is kept, the second one splits. An unclosed quote or bracket takes in the
    // rest of the text.
    while (i < text.size()) {
      char c = text[i];
      if (quote) {
        // Steps over the escaped character, so that \" does not end the string. After a backslash
        // at the very end `i` lies past the text, which substr and the loop conditions tolerate.
        if (c == '\\')
          ++i;
        else if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '(' || c == '[') {
        ++depth;
      } else if ((c == ')' || c == ']') && depth > 0) {
        --depth;
      } else if (c == ';' && depth == 0) {
        break;
      }
      ++i;
    }
    std::string decl = text.substr(start, i - start);
    ++i;
    size_t colon = decl.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = NormalizeName(Trimmed(decl.substr(0, colon)));
    std::string value = Trimmed(decl.substr(colon + 1));
    if (!IsValidPropertyName(name) || value.empty())
      continue;
    bool important = false;
    // The last '!' is looked at, and spaces after it are allowed: "red ! important" gives the
    // value "red" with the flag set. A '!' followed by something else stays in the value.
    size_t bang = value.rfind('!');
    if (bang != std::string::npos &&
        EqualIgnoringAsciiCase(Trimmed(value.substr(bang + 1)), "important")) {
      important = true;
      value = Trimmed(value.substr(0, bang));
      if (value.empty())
        continue;
    }
    // A later declaration of the same property wins, at the later place.
    for (auto it = out.begin(); it != out.end(); ++it) {
      // The flag plays no part here. "color: red; top: 0; color: blue" leaves top, then color with
      // blue. Names are unique in the list as a result, so lookups can stop at the first match.
      if (it->name == name) {
        out.erase(it);
        break;
      }
    }
    out.push_back({name, value, important});
  }
  return out;
}

void CSSStyleDeclaration::Parse(const std::string& text) {
  declarations_ = ParseDeclarations(text);
}

void CSSStyleDeclaration::AttributeChanged(const std::string& value) {
  if (!updating_)
    Parse(value);
}

void CSSStyleDeclaration::Commit() {
  if (for_rule_) {
    if (rule_owner_)
      rule_owner_->DeclarationsChanged();
    return;
  }
  // Setting the attribute can lead back into AttributeChanged, which would parse the text just
  // written and replace the list. The flag makes it skip that.
  updating_ = true;
  element_->SetAttributeInternal("style", cssText());
  updating_ = false;
  element_->InlineStyleChanged();
}

std::string CSSStyleDeclaration::cssText() const {
  if (computed_)
    return std::string();
  std::string out;
  for (const Declaration& d : declarations_) {
    if (!out.empty())
      out.push_back(' ');
    out += d.name + ": " + d.value;
    if (d.important)
      out += " !important";
    out.push_back(';');
  }
  return out;
}

void CSSStyleDeclaration::setCssText(const std::string& text) {
  // Ignored without an exception, unlike setProperty and removeProperty, which go through
  // RefuseChange.
  if (computed_)
    return;
  Parse(text);
  Commit();
}

unsigned CSSStyleDeclaration::length() const {
  if (computed_) {
    DocumentLayout* layout = element_->GetDocument().Layout();
    // The layout can be null, in which case a computed style has no properties and its values are
    // empty.
    return layout ? static_cast<unsigned>(layout->ComputedProperties().size())
                  : 0;
  }
  return static_cast<unsigned>(declarations_.size());
}

std::string CSSStyleDeclaration::item(unsigned index) const {
  if (computed_) {
    DocumentLayout* layout = element_->GetDocument().Layout();
    if (!layout || index >= layout->ComputedProperties().size())
      return std::string();
    return layout->ComputedProperties()[index];
  }
  return index < declarations_.size() ? declarations_[index].name
                                      : std::string();
}

std::string CSSStyleDeclaration::getPropertyValue(
    const std::string& property) const {
  std::string name = NormalizeName(property);
  if (computed_) {
    DocumentLayout* layout = element_->GetDocument().Layout();
    return layout ? layout->ComputedValue(*element_, name) : std::string();
  }
  for (const Declaration& d : declarations_) {
    if (d.name == name)
      return d.value;
  }
  return std::string();
}

std::string CSSStyleDeclaration::getPropertyPriority(
    const std::string& property) const {
  std::string name = NormalizeName(property);
  for (const Declaration& d : declarations_) {
    if (d.name == name)
      return d.important ? "important" : "";
  }
  return std::string();
}

void CSSStyleDeclaration::setProperty(const std::string& property,
                                      const std::string& value,
                                      const std::string& priority,
                                      ExceptionState& es) {
  if (RefuseChange(property, es))
    return;
  std::string name = NormalizeName(property);
  if (!IsValidPropertyName(name))
    return;
  std::string v = Trimmed(value);
  if (v.empty()) {
    // The name is passed as it came, since removeProperty normalizes it itself.
    removeProperty(property, es);
    return;
  }
  if (!priority.empty() && !EqualIgnoringAsciiCase(priority, "important"))
    return;
  // Values that would end the declaration early are refused.
  std::vector<Declaration> parsed =
      ParseDeclarations(name + ":" + v + (priority.empty() ? "" : " !important"));
  // The text has to come back as one declaration of the same name. Setting color to "red; top: 0"
  // yields two, so nothing is changed.
  if (parsed.size() != 1 || parsed[0].name != name)
    return;
  // An existing property is replaced where it stands, whereas parsing moves a repeated one to the
  // later place. New properties go to the end.
  for (Declaration& d : declarations_) {
    if (d.name == name) {
      d = parsed[0];
      Commit();
      return;
    }
  }
  declarations_.push_back(parsed[0]);
  Commit();
}

std::string CSSStyleDeclaration::removeProperty(const std::string& property,
                                                ExceptionState& es) {
  if (RefuseChange(property, es))
    return std::string();
  std::string name = NormalizeName(property);
  for (auto it = declarations_.begin(); it != declarations_.end(); ++it) {
    if (it->name == name) {
      // Copied before the erase, which destroys the entry. Commit runs only if something was
      // removed, so an absent name leaves the attribute alone.
      std::string old = it->value;
      declarations_.erase(it);
      Commit();
      return old;
    }
  }
  return std::string();
}

std::optional<std::string> CSSStyleDeclaration::CSSPropertyName(
    const std::string& name) {
  if (name == "cssFloat")
    return std::string("float");
  // The first letter must be lower case, so "WebkitTransform" names no property.
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
    return std::nullopt;
  std::string out;
  for (char c : name) {
    // Each capital becomes a dash and its small letter, 32 higher in ASCII: "backgroundColor"
    // gives "background-color". A name that already has a dash falls through to nullopt.
    if (c >= 'A' && c <= 'Z') {
      out.push_back('-');
      out.push_back(static_cast<char>(c + 32));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  // "webkitTransform" is "-webkit-transform".
  if (out.compare(0, 7, "webkit-") == 0)
    out = "-" + out;
  return out;
}

}  // namespace blink
