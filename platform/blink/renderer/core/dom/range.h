#ifndef BLINK_RENDERER_CORE_DOM_RANGE_H_
#define BLINK_RENDERER_CORE_DOM_RANGE_H_

// Ranges of the document: StaticRange (a pair of boundary points that the
// tree does not move) and Range (a live range: insertions, removals and
// text changes move its boundary points, see the RangeBoundaries hooks the
// tree calls). Offsets are in children for containers and in UTF-16 code
// units for character data, as scripts count.

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class CharacterData;
class DOMRect;
class DOMRectList;
class Document;
class DocumentFragment;
class ExceptionState;
class Node;
class Text;

// A position in the tree.
struct BoundaryPoint {
  Node* node = nullptr;
  unsigned offset = 0;
};

// The node's length as ranges count it: children, code units, or 0 for a
// doctype.
unsigned NodeLengthForRange(const Node& node);

// A doctype is no boundary (InvalidNodeTypeError), nor an offset past the
// node's length (IndexSizeError).
bool CheckBoundaryPoint(const Node& node, unsigned offset, ExceptionState& es);

// -1, 0 or 1 as `a` is before, equal to or after `b` (same root).
int CompareBoundaryPoints(const BoundaryPoint& a, const BoundaryPoint& b);

class AbstractRange : public ScriptWrappable {
 public:
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Node* startContainer() const { return start_.get(); }
  unsigned startOffset() const { return start_offset_; }
  Node* endContainer() const { return end_.get(); }
  unsigned endOffset() const { return end_offset_; }
  bool collapsed() const {
    return start_ == end_ && start_offset_ == end_offset_;
  }
  BoundaryPoint Start() const { return {start_.get(), start_offset_}; }
  BoundaryPoint End() const { return {end_.get(), end_offset_}; }

 protected:
  AbstractRange(Node& start, unsigned start_offset, Node& end,
                unsigned end_offset);
  ~AbstractRange() override;

  scoped_refptr<Node> start_;
  unsigned start_offset_ = 0;
  scoped_refptr<Node> end_;
  unsigned end_offset_ = 0;
};

struct StaticRangeInit {
  Node* start_container = nullptr;
  uint32_t start_offset = 0;
  Node* end_container = nullptr;
  uint32_t end_offset = 0;
};

class StaticRange final : public AbstractRange {
 public:
  static scoped_refptr<StaticRange> Create(const StaticRangeInit& init,
                                           ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 private:
  using AbstractRange::AbstractRange;
};

class Range final : public AbstractRange {
 public:
  enum CompareHow : uint16_t {
    kStartToStart = 0,
    kStartToEnd = 1,
    kEndToEnd = 2,
    kEndToStart = 3,
  };

  // A collapsed range at the start of `document`.
  static scoped_refptr<Range> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  Node* commonAncestorContainer() const;

  void setStart(Node* node, unsigned offset, ExceptionState& es);
  void setEnd(Node* node, unsigned offset, ExceptionState& es);
  void setStartBefore(Node* node, ExceptionState& es);
  void setStartAfter(Node* node, ExceptionState& es);
  void setEndBefore(Node* node, ExceptionState& es);
  void setEndAfter(Node* node, ExceptionState& es);
  void collapse(bool to_start);
  void selectNode(Node* node, ExceptionState& es);
  void selectNodeContents(Node* node, ExceptionState& es);
  int16_t compareBoundaryPoints(uint16_t how, Range* source,
                                ExceptionState& es) const;

  void deleteContents(ExceptionState& es);
  scoped_refptr<DocumentFragment> extractContents(ExceptionState& es);
  scoped_refptr<DocumentFragment> cloneContents(ExceptionState& es);
  void insertNode(Node* node, ExceptionState& es);
  void surroundContents(Node* new_parent, ExceptionState& es);

  scoped_refptr<Range> cloneRange() const;
  void detach() {}

  bool isPointInRange(Node* node, unsigned offset, ExceptionState& es) const;
  int16_t comparePoint(Node* node, unsigned offset, ExceptionState& es) const;
  bool intersectsNode(Node* node) const;

  scoped_refptr<DOMRectList> getClientRects() const;
  scoped_refptr<DOMRect> getBoundingClientRect() const;
  // The rectangles of what the range covers, in viewport coordinates.
  std::vector<LayoutRect> ClientRectsOfContents() const;

  std::string toString() const;

  scoped_refptr<DocumentFragment> createContextualFragment(
      const std::string& markup, ExceptionState& es);

  // Sets both boundary points at once (they must share a root and be in
  // order); no checks.
  void SetBoundaries(const BoundaryPoint& start, const BoundaryPoint& end);
  Node& Root() const;
  // Selection hook: called after any change of the boundary points.
  void set_owner_selection(class DOMSelection* selection) {
    selection_ = selection;
  }

  // Live-range updates, called by the tree (see node.cc, character_data.cc).
  static void NodeWillBeRemoved(Node& node);
  static void NodeInserted(Node& node);
  static void DataReplaced(CharacterData& node, unsigned offset,
                           unsigned count, unsigned added);
  static void TextSplit(Text& old_node, Text& new_node, unsigned offset);
  // normalize(): the Text siblings after `node` were appended to it, whose
  // own data was `length` code units long.
  static void FollowingTextsMerged(Text& node, unsigned length);

 private:
  Range(Node& start, unsigned start_offset, Node& end, unsigned end_offset);
  ~Range() override;

  enum class ContentAction { kDelete, kExtract, kClone };
  scoped_refptr<DocumentFragment> ProcessContents(ContentAction action,
                                                  ExceptionState& es);
  bool SetBoundary(bool start, Node* node, unsigned offset,
                   ExceptionState& es);
  void Changed();

  class DOMSelection* selection_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_RANGE_H_
