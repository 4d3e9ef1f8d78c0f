/*
 * Declares text and comment nodes, which share one editable string, and the document type node,
 * whose three strings are set at construction. CharacterData holds the string and the editing
 * methods; its subclasses add their type, name, cloning and, for text, splitting and joining. The
 * concrete classes are made through static Create() methods that return a counted reference.
 */
#ifndef BLINK_RENDERER_CORE_DOM_CHARACTER_DATA_H_
#define BLINK_RENDERER_CORE_DOM_CHARACTER_DATA_H_

#include <string>

#include "blink/renderer/core/dom/node.h"

namespace blink {

// Text and comments. Offsets are in UTF-16 code units, as scripts count.
class CharacterData : public Node {
 public:
  // A reference to the live string: a later edit changes what it shows, so copy it to keep an old
  // value.
  const std::string& data() const { return data_; }
  // Replaces everything through the recorded path, so observers get a record even when the new
  // text equals the old.
  void setData(const std::string& data);
  unsigned length() const;
  std::string substringData(unsigned offset, unsigned count,
                            ExceptionState& es) const;
  void appendData(const std::string& data);
  void insertData(unsigned offset, const std::string& data,
                  ExceptionState& es);
  void deleteData(unsigned offset, unsigned count, ExceptionState& es);
  // The offset must not exceed length(), or an IndexSizeError is thrown and nothing changes.
  void replaceData(unsigned offset, unsigned count, const std::string& data,
                   ExceptionState& es);

  std::optional<std::string> nodeValue() const override { return data_; }
  // A missing value clears the text; the node itself stays.
  void setNodeValue(const std::optional<std::string>& value) override {
    setData(value.value_or(""));
  }

  // NonDocumentTypeChildNode.
  Element* previousElementSibling() const;
  Element* nextElementSibling() const;

  // Replaces data_ without validity checks but with records and hooks.
  void ReplaceDataInternal(size_t byte_offset, size_t byte_count,
                           const std::string& data);
  // Parser use: appends without records (the node is not observed yet).
  void ParserAppendData(std::string_view data) { data_.append(data); }

 protected:
  CharacterData(Document& document, std::string data);
  // Compares the data alone, and casts without checking: `other` must be a node of the same type.
  bool IsEqualShallow(const Node& other) const override;

 private:
  // UTF-8 bytes, so size() is not the length scripts see; convert offsets before indexing.
  std::string data_;
};

class Text : public CharacterData {
 public:
  // The inherited constructor stays protected, as in the base, so outside code makes nodes here.
  static scoped_refptr<Text> Create(Document& document, std::string data);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  NodeType getNodeType() const override { return kTextNode; }
  std::string nodeName() const override { return "#text"; }

  // Returns null when the offset is out of range; otherwise this node keeps the part before it.
  scoped_refptr<Text> splitText(unsigned offset, ExceptionState& es);
  std::string wholeText() const;

 protected:
  using CharacterData::CharacterData;
  // Copies the data into a new node of the given document, which need not be this node's own.
  scoped_refptr<Node> CloneShallow(Document& document) const override;
};

class Comment : public CharacterData {
 public:
  static scoped_refptr<Comment> Create(Document& document, std::string data);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  NodeType getNodeType() const override { return kCommentNode; }
  std::string nodeName() const override { return "#comment"; }

 protected:
  using CharacterData::CharacterData;
  scoped_refptr<Node> CloneShallow(Document& document) const override;
};

// Derives from Node directly, so it has no character data or editing methods.
class DocumentType : public Node {
 public:
  static scoped_refptr<DocumentType> Create(Document& document,
                                            std::string name,
                                            std::string public_id,
                                            std::string system_id);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  NodeType getNodeType() const override { return kDocumentTypeNode; }
  std::string nodeName() const override { return name_; }
  const std::string& name() const { return name_; }
  const std::string& publicId() const { return public_id_; }
  const std::string& systemId() const { return system_id_; }

 protected:
  DocumentType(Document& document, std::string name, std::string public_id,
               std::string system_id);
  scoped_refptr<Node> CloneShallow(Document& document) const override;
  // Equal only when the name and both identifiers match exactly, case included.
  bool IsEqualShallow(const Node& other) const override;

 private:
  std::string name_, public_id_, system_id_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_CHARACTER_DATA_H_
