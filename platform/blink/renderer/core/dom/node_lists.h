#ifndef BLINK_RENDERER_CORE_DOM_NODE_LISTS_H_
#define BLINK_RENDERER_CORE_DOM_NODE_LISTS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ContainerNode;
class Element;
class Node;
class Attr;

class NodeList : public ScriptWrappable {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  virtual unsigned length() const = 0;
  virtual Node* item(unsigned index) const = 0;
  // Called by the owner node when it goes first (live lists).
  virtual void OwnerGone() {}

 protected:
  NodeList() = default;
};

// node.childNodes: live, cached by position for in-order loops.
class ChildNodeList final : public NodeList {
 public:
  explicit ChildNodeList(Node& owner);
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned length() const override;
  Node* item(unsigned index) const override;

 private:
  ~ChildNodeList() override;
  scoped_refptr<Node> owner_;
  mutable uint64_t version_ = ~0ull;
  mutable Node* cached_node_ = nullptr;
  mutable unsigned cached_index_ = 0;
  mutable int cached_length_ = -1;
};

// A snapshot (querySelectorAll, mutation records).
class StaticNodeList final : public NodeList {
 public:
  static scoped_refptr<StaticNodeList> Create(
      std::vector<scoped_refptr<Node>> nodes);
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned length() const override {
    return static_cast<unsigned>(nodes_.size());
  }
  Node* item(unsigned index) const override {
    return index < nodes_.size() ? nodes_[index].get() : nullptr;
  }
  const std::vector<scoped_refptr<Node>>& nodes() const { return nodes_; }

 private:
  explicit StaticNodeList(std::vector<scoped_refptr<Node>> nodes);
  std::vector<scoped_refptr<Node>> nodes_;
};

// A live list of the elements under a root that pass a filter, in tree
// order; recomputed after the document changed.
class HTMLCollection : public ScriptWrappable {
 public:
  using Filter = std::function<bool(const Element&)>;
  enum class Scope { kDescendants, kChildren };

  // `key` names the filter for reuse by the root ("" when not shared).
  static scoped_refptr<HTMLCollection> Create(ContainerNode& root,
                                              Scope scope, Filter filter,
                                              std::string key = "");
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  unsigned length() const;
  Element* item(unsigned index) const;
  // The first element whose id, or name (for some elements), is `name`.
  virtual Element* namedItem(const std::string& name) const;
  std::vector<std::string> SupportedNames() const;
  const std::string& key() const { return key_; }
  ContainerNode& root() const { return *root_; }

 protected:
  HTMLCollection(ContainerNode& root, Scope scope, Filter filter,
                 std::string key);
  ~HTMLCollection() override;
  const std::vector<Element*>& Elements() const;

 private:
  scoped_refptr<ContainerNode> root_;
  Scope scope_;
  Filter filter_;
  std::string key_;
  mutable uint64_t version_ = ~0ull;
  mutable std::vector<Element*> cache_;
};

// element.attributes.
class NamedNodeMap final : public ScriptWrappable {
 public:
  explicit NamedNodeMap(Element& element);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned length() const;
  scoped_refptr<Attr> item(unsigned index) const;
  scoped_refptr<Attr> getNamedItem(const std::string& name) const;
  scoped_refptr<Attr> getNamedItemNS(const std::optional<std::string>& ns,
                       const std::string& local_name) const;
  scoped_refptr<Attr> removeNamedItem(const std::string& name,
                                      class ExceptionState& es);
  std::vector<std::string> SupportedNames() const;
  void OwnerGone() {}

 private:
  ~NamedNodeMap() override;
  scoped_refptr<Element> element_;
};

// element.dataset: data-* attributes under camel-cased names.
class DOMStringMap final : public ScriptWrappable {
 public:
  explicit DOMStringMap(Element& element);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  std::vector<std::string> SupportedNames() const;
  std::optional<std::string> Get(const std::string& name) const;
  // SyntaxError for names with "-" followed by a lower-case letter.
  bool Set(const std::string& name, const std::string& value,
           class ExceptionState& es);
  bool Delete(const std::string& name);
  void OwnerGone() {}

 private:
  ~DOMStringMap() override;
  scoped_refptr<Element> element_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_NODE_LISTS_H_
