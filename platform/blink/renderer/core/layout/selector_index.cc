/*
 * Files each selector of a sheet into a single bucket and parses its declarations once, so that
 * styling an element need only look at a few selectors. The constructor does all of this;
 * CandidatesFor() then joins the buckets an element's tag, id and classes lead to and returns
 * positions in sheet order. Those same positions index the parsed and the custom declarations. The
 * index in use is a pointer kept per thread, which Scope sets and puts back.
 */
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

// The `--name: value` declarations of a declaration block.
std::string CustomDeclarationsOf(const std::string& block) {
  // Splits at semicolons outside quotes and brackets. `color: red; --a: f(1;2); --b: ';'` gives
  // `--a: f(1;2);--b: ';';`.
  std::string out;
  size_t start = 0;
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i <= block.size(); ++i) {
    // A semicolon is imagined past the end, so a last declaration without one is still taken.
    char c = i < block.size() ? block[i] : ';';
    if (quote) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '(' || c == '[' || c == '{') ++depth;
    else if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    else if (c == ';' && depth == 0) {
      // With nothing but spaces between two semicolons the search lands on i or beyond; `name < i`
      // rejects that.
      size_t name = block.find_first_not_of(" \t\r\n\f", start);
      if (name != std::string::npos && name < i &&
          block.compare(name, 2, "--") == 0) {
        out.append(block, name, i - name);
        out += ';';
      }
      start = i + 1;
    }
  }
  return out;
}

// A null bucket adds nothing, so the result of Find() can be passed straight in.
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
  // One slot for each selector, whatever its bucket; those not filled below stay null or empty.
  declarations_.resize(selectors.size());
  custom_declarations_.resize(selectors.size());
  for (size_t i = 0; i < selectors.size(); ++i) {
    const litehtml::css_selector& selector = *selectors[i];
    const litehtml::css_element_selector& right = selector.m_right;
    const litehtml::css_attribute_selector* id = nullptr;
    const litehtml::css_attribute_selector* cls = nullptr;
    for (const auto& attr : right.m_attrs) {
      // Only an exact value can be a bucket key. Selectors such as `[id^=x]` fall through to the
      // class, the tag or everywhere_.
      if (attr.condition != litehtml::select_equal) continue;
      if (!id && attr.attribute == "id") id = &attr;
      if (!cls && attr.attribute == "class" && !attr.class_val.empty())
        cls = &attr;
    }
    // One bucket is enough, since the element must satisfy the whole compound: `p.note#top` is
    // filed under the id `top` alone, and `.a.b` under `a`.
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
    if (selector.m_style.find("--") != std::string::npos)
      custom_declarations_[i] = CustomDeclarationsOf(selector.m_style);
    if (selector.m_style.find("var(") == std::string::npos) {
      auto parsed = std::make_unique<litehtml::style>();
      parsed->add(selector.m_style.c_str(), selector.m_baseurl.c_str(),
                  nullptr);
      declarations_[i] = std::move(parsed);
    }
  }
}

SelectorIndex::~SelectorIndex() = default;

// For `*`, `p` and `.x` at positions 0, 1 and 2, a `p` with the classes "x x" gathers 0, 1, 2, 2
// and ends with 0, 1, 2. A null or empty id adds no bucket.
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

// The previous index is saved before the body replaces it, so scopes nest, provided they end in
// reverse order on the thread that made them.
SelectorIndex::Scope::Scope(const SelectorIndex* index)
    : previous_(g_current) {
  g_current = index;
}

SelectorIndex::Scope::~Scope() {
  g_current = previous_;
}

}  // namespace blink
