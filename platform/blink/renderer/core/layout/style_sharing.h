#ifndef BLINK_RENDERER_CORE_LAYOUT_STYLE_SHARING_H_
#define BLINK_RENDERER_CORE_LAYOUT_STYLE_SHARING_H_

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include <litehtml/litehtml.h>

namespace blink {

class LayoutBox;

// Elements of one kind that declare the same values under parents styled
// alike come out of the engine's parsing of their style alike: inside a
// Scope, the first of them is parsed and the others take its result
// (cards of a list, rows of a table: the same few styles thousands of
// times). What the engine parses depends only on the element's
// declarations and on what its ancestors give it, so two elements are
// alike when their kinds, tags and declarations are equal and their
// parents are the same element or are alike themselves. Each element
// keeps the class of alike elements it was parsed into (its style
// group, 0 for none) until it is styled again.
class StyleSharing {
 public:
  // Parsing shares results while one lives (on this thread). Elements
  // must be parsed parents first.
  class Scope {
   public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    StyleSharing* previous_;
  };
  static StyleSharing* Current();

  // Gives `el` (of the dynamic type `kind`) what the engine's parsing of
  // an element alike gave, and returns true; false when none was parsed
  // yet (parse it, then Keep() it).
  bool Take(litehtml::html_tag& el, LayoutBox& box, const std::type_info& kind);
  // Remembers what the engine's parsing just gave `el`, for the elements
  // alike that follow.
  void Keep(const litehtml::html_tag& el, const LayoutBox& box,
            const std::type_info& kind);
  // `el` was parsed in a way no other element shares (its children are
  // alike only with each other).
  static void Forget(LayoutBox& box);
  // The ancestors of the descendants of `el` changed in a way those of
  // the other members of their classes did not (`el` was styled alone):
  // they get classes of their own, still shared among them.
  static void SplitGroupsBelow(const litehtml::element& el);

  StyleSharing() = default;
  StyleSharing(const StyleSharing&) = delete;
  StyleSharing& operator=(const StyleSharing&) = delete;
  ~StyleSharing();

  struct Parsed;

 private:
  struct Key {
    const std::type_info* kind;
    uint64_t parent;
    uint64_t hash;
  };
  Key KeyOf(const litehtml::html_tag& el, const std::type_info& kind) const;
  Parsed* Find(const Key& key, const litehtml::html_tag& el);

  static uint64_t NewGroup();

  std::unordered_multimap<uint64_t, std::unique_ptr<Parsed>> parsed_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_STYLE_SHARING_H_
