#include "blink/renderer/core/layout/selector_index.h"

#include <glib.h>

#include <algorithm>

namespace blink {

namespace {

thread_local const SelectorIndex* g_current = nullptr;

// The engine compares ids and classes without regard to ASCII case and
// tags as they are: lower-cased keys on both sides never lose a match.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

void Append(const std::vector<size_t>* bucket, std::vector<size_t>* out) {
  if (bucket) out->insert(out->end(), bucket->begin(), bucket->end());
}

const std::vector<size_t>* Find(
    const std::unordered_map<std::string, std::vector<size_t>>& buckets,
    const std::string& key) {
  if (buckets.empty()) return nullptr;
  auto it = buckets.find(key);
  return it == buckets.end() ? nullptr : &it->second;
}

}  // namespace

SelectorIndex::SelectorIndex(const litehtml::css& sheet) : sheet_(&sheet) {
  const litehtml::css_selector::vector& selectors = sheet.selectors();
  declarations_.resize(selectors.size());
  for (size_t i = 0; i < selectors.size(); ++i) {
    const litehtml::css_selector& selector = *selectors[i];
    const litehtml::css_element_selector& right = selector.m_right;
    const litehtml::css_attribute_selector* id = nullptr;
    const litehtml::css_attribute_selector* cls = nullptr;
    for (const auto& attr : right.m_attrs) {
      if (attr.condition != litehtml::select_equal) continue;
      if (!id && attr.attribute == "id") id = &attr;
      if (!cls && attr.attribute == "class" && !attr.class_val.empty())
        cls = &attr;
    }
    if (id) {
      by_id_[Lower(id->val)].push_back(i);
    } else if (cls) {
      by_class_[Lower(cls->class_val.front())].push_back(i);
    } else if (!right.m_tag.empty() && right.m_tag != "*") {
      by_tag_[Lower(right.m_tag)].push_back(i);
    } else {
      everywhere_.push_back(i);
    }
    // A custom property's value depends on the element: such declarations
    // are parsed for each element, as the engine does.
    if (selector.m_style.find("var(") == std::string::npos) {
      auto parsed = std::make_unique<litehtml::style>();
      parsed->add(selector.m_style.c_str(), selector.m_baseurl.c_str(),
                  nullptr);
      declarations_[i] = std::move(parsed);
    }
  }
}

SelectorIndex::~SelectorIndex() = default;

void SelectorIndex::CandidatesFor(const std::string& tag, const char* id,
                                  const litehtml::string_vector& classes,
                                  std::vector<size_t>* out) const {
  out->clear();
  Append(&everywhere_, out);
  if (!by_tag_.empty()) Append(Find(by_tag_, Lower(tag)), out);
  if (id && *id && !by_id_.empty()) Append(Find(by_id_, Lower(id)), out);
  if (!by_class_.empty()) {
    for (const std::string& c : classes) Append(Find(by_class_, Lower(c)), out);
  }
  // Each selector sits in one bucket, but an element may list a class
  // twice; the sheet's order decides which declarations win.
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

const SelectorIndex* SelectorIndex::Current() {
  return g_current;
}

SelectorIndex::Scope::Scope(const SelectorIndex* index)
    : previous_(g_current) {
  g_current = index;
}

SelectorIndex::Scope::~Scope() {
  g_current = previous_;
}

}  // namespace blink
