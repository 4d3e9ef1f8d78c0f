/*
 * Implements the editing of text and comment nodes, plus the document type node. Data is held as
 * UTF-8 bytes while callers count in UTF-16 units, so the script-facing methods check the offset,
 * convert it to bytes and pass the edit on. Those edits meet in ReplaceDataInternal(), which
 * queues the mutation record, adjusts ranges, changes the string and then notifies the document
 * and parent. Splitting a text node uses the same path to cut off its tail.
 */
#include "blink/renderer/core/dom/character_data.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/range.h"

namespace blink {

CharacterData::CharacterData(Document& document, std::string data)
    : Node(&document), data_(std::move(data)) {}

void CharacterData::setData(const std::string& data) {
  ReplaceDataInternal(0, data_.size(), data);
}

// Counted from the bytes on each call, not stored. A character outside the basic plane takes four
// bytes in data_ but counts as two here.
unsigned CharacterData::length() const {
  return static_cast<unsigned>(Utf16Length(data_));
}

namespace {

bool CheckOffset(const CharacterData& node, unsigned offset,
                 ExceptionState& es) {
  // An offset equal to the length is allowed, as the position after the last unit: for "abc", 3
  // passes and 4 throws.
  if (offset > node.length()) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The offset " + std::to_string(offset) +
                             " is greater than the node's length (" +
                             std::to_string(node.length()) + ").");
    return false;
  }
  return true;
}

}  // namespace

std::string CharacterData::substringData(unsigned offset, unsigned count,
                                         ExceptionState& es) const {
  if (!CheckOffset(*this, offset, es))
    return std::string();
  size_t begin = Utf8OffsetOfUtf16(data_, offset);
  // Widened before the addition, since offset + count can wrap in 32 bits: 1 + 4294967295 would
  // give 0. The count itself is not checked here. With "aéb", offset 1 and count 1 give bytes 1 to
  // 3, which is "é".
  size_t end = Utf8OffsetOfUtf16(data_, static_cast<size_t>(offset) + count);
  return data_.substr(begin, end - begin);
}

void CharacterData::appendData(const std::string& data) {
  // size() is already a byte offset, so no conversion or check is needed.
  ReplaceDataInternal(data_.size(), 0, data);
}

void CharacterData::insertData(unsigned offset, const std::string& data,
                               ExceptionState& es) {
  if (!CheckOffset(*this, offset, es))
    return;
  ReplaceDataInternal(Utf8OffsetOfUtf16(data_, offset), 0, data);
}

void CharacterData::deleteData(unsigned offset, unsigned count,
                               ExceptionState& es) {
  replaceData(offset, count, std::string(), es);
}

void CharacterData::replaceData(unsigned offset, unsigned count,
                                const std::string& data, ExceptionState& es) {
  // Checked before anything else, so a failed call leaves the data alone and queues no record.
  if (!CheckOffset(*this, offset, es))
    return;
  size_t begin = Utf8OffsetOfUtf16(data_, offset);
  size_t end = Utf8OffsetOfUtf16(data_, static_cast<size_t>(offset) + count);
  ReplaceDataInternal(begin, end - begin, data);
}

void CharacterData::ReplaceDataInternal(size_t byte_offset, size_t byte_count,
                                        const std::string& data) {
  // The order matters. The record needs the old data, and the two views below point into data_, so
  // they must be measured before replace() changes it. Replacing "é" in "aéb" with "xyz" is
  // reported to ranges as offset 1, 1 unit removed, 3 added, though two bytes go.
  MutationObserver::QueueCharacterData(*this, data_);
  std::string_view before(data_.data(), byte_offset);
  std::string_view removed(data_.data() + byte_offset, byte_count);
  Range::DataReplaced(*this, static_cast<unsigned>(Utf16Length(before)),
                      static_cast<unsigned>(Utf16Length(removed)),
                      static_cast<unsigned>(Utf16Length(data)));
  data_.replace(byte_offset, byte_count, data);
  GetDocument().DomTreeChanged();
  // A detached node has no parent to notify; the record, range and document steps above still run.
  if (ContainerNode* parent = parentNode()) {
    parent->ChildrenChanged();
    parent->SetNeedsStyleRecalc();
  }
}

Element* CharacterData::previousElementSibling() const {
  for (Node* n = previousSibling(); n; n = n->previousSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

Element* CharacterData::nextElementSibling() const {
  for (Node* n = nextSibling(); n; n = n->nextSibling()) {
    if (n->IsElementNode())
      return static_cast<Element*>(n);
  }
  return nullptr;
}

// The cast is unchecked, so the caller must have made sure that both nodes are of the same type.
bool CharacterData::IsEqualShallow(const Node& other) const {
  return static_cast<const CharacterData&>(other).data_ == data_;
}

scoped_refptr<Text> Text::Create(Document& document, std::string data) {
  return scoped_refptr<Text>(new Text(document, std::move(data)));
}

scoped_refptr<Node> Text::CloneShallow(Document& document) const {
  return Create(document, data());
}

// Splitting "abcdef" at 2 leaves "ab" here and returns a node with "cdef". Without a parent the
// new node is returned unattached, and the range step for splits is skipped.
scoped_refptr<Text> Text::splitText(unsigned offset, ExceptionState& es) {
  if (!CheckOffset(*this, offset, es))
    return nullptr;
  size_t byte_offset = Utf8OffsetOfUtf16(data(), offset);
  std::string tail = data().substr(byte_offset);
  scoped_refptr<Text> new_node = Create(GetDocument(), tail);
  if (ContainerNode* parent = parentNode())
    parent->insertBefore(new_node.get(), nextSibling(), es);
  if (parentNode())
    Range::TextSplit(*this, *new_node, offset);
  // Cut last: ranges must see the split while this node still has its full text, or positions in
  // the tail would be pulled back to the cut before they could move to the new node.
  ReplaceDataInternal(byte_offset, data().size() - byte_offset, std::string());
  return new_node;
}

std::string Text::wholeText() const {
  // Backs up to the start of the unbroken run of text siblings, then joins forward. An element or
  // comment in between ends the run.
  const Node* first = this;
  while (first->previousSibling() && first->previousSibling()->IsTextNode())
    first = first->previousSibling();
  std::string out;
  for (const Node* n = first; n && n->IsTextNode(); n = n->nextSibling())
    out += static_cast<const Text*>(n)->data();
  return out;
}

scoped_refptr<Comment> Comment::Create(Document& document, std::string data) {
  return scoped_refptr<Comment>(new Comment(document, std::move(data)));
}

scoped_refptr<Node> Comment::CloneShallow(Document& document) const {
  return Create(document, data());
}

DocumentType::DocumentType(Document& document, std::string name,
                           std::string public_id, std::string system_id)
    : Node(&document),
      name_(std::move(name)),
      public_id_(std::move(public_id)),
      system_id_(std::move(system_id)) {}

scoped_refptr<DocumentType> DocumentType::Create(Document& document,
                                                 std::string name,
                                                 std::string public_id,
                                                 std::string system_id) {
  return scoped_refptr<DocumentType>(
      new DocumentType(document, std::move(name), std::move(public_id),
                       std::move(system_id)));
}

scoped_refptr<Node> DocumentType::CloneShallow(Document& document) const {
  return Create(document, name_, public_id_, system_id_);
}

bool DocumentType::IsEqualShallow(const Node& other) const {
  // As in CharacterData, the caller must have matched the node types before this cast.
  const auto& o = static_cast<const DocumentType&>(other);
  return o.name_ == name_ && o.public_id_ == public_id_ &&
         o.system_id_ == system_id_;
}

}  // namespace blink
