#ifndef BLINK_RENDERER_CORE_EDITING_DOM_SELECTION_H_
#define BLINK_RENDERER_CORE_EDITING_DOM_SELECTION_H_

// The selection of a document that a window shows (window.getSelection()):
// at most one live range with a direction. Script and the user's mouse
// change it; each change queues one selectionchange at the document.

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Document;
class ExceptionState;
class Node;
class Range;

class DOMSelection final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMSelection> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Node* anchorNode() const;
  unsigned anchorOffset() const;
  Node* focusNode() const;
  unsigned focusOffset() const;
  bool isCollapsed() const;
  unsigned rangeCount() const { return range_ ? 1 : 0; }
  std::string type() const;
  std::string direction() const;

  Range* getRangeAt(unsigned index, ExceptionState& es) const;
  void addRange(Range* range);
  void removeRange(Range* range, ExceptionState& es);
  void removeAllRanges();
  void empty() { removeAllRanges(); }
  void collapse(Node* node, unsigned offset, ExceptionState& es);
  void setPosition(Node* node, unsigned offset, ExceptionState& es) {
    collapse(node, offset, es);
  }
  void collapseToStart(ExceptionState& es);
  void collapseToEnd(ExceptionState& es);
  void extend(Node* node, unsigned offset, ExceptionState& es);
  void setBaseAndExtent(Node* anchor_node, unsigned anchor_offset,
                        Node* focus_node, unsigned focus_offset,
                        ExceptionState& es);
  void selectAllChildren(Node* node, ExceptionState& es);
  void deleteFromDocument(ExceptionState& es);
  bool containsNode(Node* node, bool allow_partial) const;
  std::string toString() const;

  // The range, for painting and copying (null when nothing is selected).
  Range* range() const { return range_.get(); }
  // Called by the range when its boundary points moved.
  void RangeChanged();
  // The document goes: drop the range (and the nodes it holds).
  void Clear();

 private:
  explicit DOMSelection(Document& document);
  ~DOMSelection() override;
  void SetRange(scoped_refptr<Range> range, bool backwards);
  void ScheduleChangeEvent();
  bool InDocument(Node& node) const;

  // Not owned: the document owns this object.
  Document* document_;
  scoped_refptr<Range> range_;
  bool backwards_ = false;
  bool directionless_ = true;
  bool change_pending_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EDITING_DOM_SELECTION_H_
