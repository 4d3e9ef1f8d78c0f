#ifndef BLINK_RENDERER_CORE_LAYOUT_SELECTOR_INDEX_H_
#define BLINK_RENDERER_CORE_LAYOUT_SELECTOR_INDEX_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

// The selectors of one style sheet grouped by what the element they style
// must be: the id, else the first class, else the tag its rightmost
// compound names (selectors naming none of them are tried everywhere).
// Styling tries only the selectors that can match an element instead of
// every one of the sheet, and merges each selector's declarations parsed
// once instead of parsing their text again for every element.
class SelectorIndex {
 public:
  // `sheet` must stay unchanged while the index is used.
  explicit SelectorIndex(const litehtml::css& sheet);
  SelectorIndex(const SelectorIndex&) = delete;
  SelectorIndex& operator=(const SelectorIndex&) = delete;
  ~SelectorIndex();

  const litehtml::css& sheet() const { return *sheet_; }
  // A page's own sheets (not the defaults) match no element of a shadow
  // tree.
  bool document_scope_only() const { return document_scope_only_; }
  void set_document_scope_only(bool only) { document_scope_only_ = only; }

  // The positions in the sheet's order of the selectors that may match an
  // element of tag `tag` (lower case), id `id` (null for none) and the
  // classes `classes`. A superset of those that match.
  void CandidatesFor(const std::string& tag, const char* id,
                     const litehtml::string_vector& classes,
                     std::vector<size_t>* out) const;

  // The declarations of the selector at `position`, parsed; null when
  // they must be parsed for each element (they refer to custom
  // properties, whose values depend on it).
  const litehtml::style* Declarations(size_t position) const {
    return declarations_[position].get();
  }

  // The custom property declarations of the selector at `position`
  // alone (empty when it has none): applied before any other declaration
  // of the element, so that every var() sees the element's cascaded
  // value whatever the order of the rules.
  const std::string& CustomDeclarations(size_t position) const {
    return custom_declarations_[position];
  }

  // The index the styling under way on this thread uses, or null.
  static const SelectorIndex* Current();

  // Makes `index` the current one while it lives.
  class Scope {
   public:
    explicit Scope(const SelectorIndex* index);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    const SelectorIndex* previous_;
  };

 private:
  bool document_scope_only_ = false;
  using Buckets = std::unordered_map<std::string, std::vector<size_t>>;

  const litehtml::css* sheet_;
  Buckets by_id_;
  Buckets by_class_;
  Buckets by_tag_;
  std::vector<size_t> everywhere_;
  std::vector<std::unique_ptr<litehtml::style>> declarations_;
  std::vector<std::string> custom_declarations_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_SELECTOR_INDEX_H_
