/*
 * Implements a live token set over one attribute of an element. Reads go through Tokens(), which
 * parses the attribute again after AttributeChanged() has marked the cache stale. The editing
 * methods check their tokens first, change a copy of the list and hand it to Update(), which
 * writes the joined text to the attribute. The attribute is thus the single source of truth, and a
 * change made through the list takes the same path as one made by setAttribute.
 */
#include "blink/renderer/core/dom/dom_token_list.h"

#include <algorithm>

#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

DOMTokenList::DOMTokenList(Element& element, std::string attribute)
    : element_(&element), attribute_(std::move(attribute)) {}

DOMTokenList::~DOMTokenList() {
  // The element keeps a plain pointer to its list; without this it would dangle, and the next
  // classList() would return a dead object. element_ is still valid here because members are
  // released after this body.
  element_->class_list_ = nullptr;
}

void DOMTokenList::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

const std::vector<std::string>& DOMTokenList::Tokens() const {
  if (dirty_) {
    tokens_.clear();
    const std::string* v = element_->FastGetAttribute(attribute_);
    if (v) {
      for (std::string& t : SplitOnAsciiWhitespace(*v)) {
        // Repeats are dropped and the first place kept, so "b a b" gives [b, a]. The search is
        // linear, which suits short lists.
        if (std::find(tokens_.begin(), tokens_.end(), t) == tokens_.end())
          tokens_.push_back(std::move(t));
      }
    }
    dirty_ = false;
  }
  return tokens_;
}

unsigned DOMTokenList::length() const {
  return static_cast<unsigned>(Tokens().size());
}

std::optional<std::string> DOMTokenList::item(unsigned index) const {
  const auto& t = Tokens();
  if (index >= t.size())
    return std::nullopt;
  return t[index];
}

bool DOMTokenList::contains(const std::string& token) const {
  const auto& t = Tokens();
  return std::find(t.begin(), t.end(), token) != t.end();
}

bool DOMTokenList::Validate(const std::string& token,
                            ExceptionState& es) const {
  if (token.empty()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The token provided must not be empty.");
    return false;
  }
  for (char c : token) {
    if (IsHTMLSpace(c)) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                           "The token provided ('" + token +
                               "') contains HTML space characters, which "
                               "are not valid in tokens.");
      return false;
    }
  }
  return true;
}

void DOMTokenList::Update(const std::vector<std::string>& tokens) {
  std::string value;
  for (const std::string& t : tokens) {
    if (!value.empty())
      value.push_back(' ');
    value += t;
  }
  // Removing from an absent attribute must not create an empty one. An attribute that exists
  // stays, with the value "", when its last token goes.
  if (!element_->FastHasAttribute(attribute_) && tokens.empty())
    return;
  element_->SetAttributeInternal(attribute_, value);
}

void DOMTokenList::add(const std::vector<std::string>& tokens,
                       ExceptionState& es) {
  // Checks the whole argument list before changing anything, so one bad token leaves the attribute
  // as it was.
  for (const std::string& t : tokens) {
    if (!Validate(t, es))
      return;
  }
  std::vector<std::string> list = Tokens();
  for (const std::string& t : tokens) {
    if (std::find(list.begin(), list.end(), t) == list.end())
      list.push_back(t);
  }
  Update(list);
}

void DOMTokenList::remove(const std::vector<std::string>& tokens,
                          ExceptionState& es) {
  for (const std::string& t : tokens) {
    if (!Validate(t, es))
      return;
  }
  std::vector<std::string> list = Tokens();
  for (const std::string& t : tokens)
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
  Update(list);
}

bool DOMTokenList::toggle(const std::string& token, std::optional<bool> force,
                          ExceptionState& es) {
  if (!Validate(token, es))
    return false;
  std::vector<std::string> list = Tokens();
  auto it = std::find(list.begin(), list.end(), token);
  if (it != list.end()) {
    // A present token is removed without `force` or with false; with true it stays and the
    // attribute is not written. The result tells whether the token is in the list afterwards.
    if (!force.has_value() || !*force) {
      list.erase(it);
      Update(list);
      return false;
    }
    return true;
  }
  if (!force.has_value() || *force) {
    list.push_back(token);
    Update(list);
    return true;
  }
  return false;
}

bool DOMTokenList::replace(const std::string& token,
                           const std::string& new_token, ExceptionState& es) {
  if (!Validate(token, es) || !Validate(new_token, es))
    return false;
  std::vector<std::string> list = Tokens();
  auto it = std::find(list.begin(), list.end(), token);
  if (it == list.end())
    return false;
  auto existing = std::find(list.begin(), list.end(), new_token);
  // When both names are equal, `existing` is `it`, and the plain assignment below applies, with
  // nothing to erase.
  if (existing != list.end() && existing != it) {
    // The new token is already there: keep the first of the two places.
    if (existing < it) {
      // In [a, b, c], replacing c by a keeps the earlier a and gives [a, b].
      list.erase(it);
    } else {
      *it = new_token;
      // In [a, b, c], replacing a by c writes c in the first place and erases the later one,
      // giving [c, b]. The search starts after `it` so that it does not find the token just
      // written.
      list.erase(std::find(it + 1, list.end(), new_token));
    }
  } else {
    *it = new_token;
  }
  Update(list);
  return true;
}

// Gives the attribute text as it stands, with its own spacing and repeats, not the joined tokens.
std::string DOMTokenList::value() const {
  const std::string* v = element_->FastGetAttribute(attribute_);
  return v ? *v : std::string();
}

void DOMTokenList::setValue(const std::string& value) {
  element_->SetAttributeInternal(attribute_, value);
}

}  // namespace blink
