/*
 * Backs the list and map objects that scripts get from nodes and elements: child lists, snapshots,
 * filtered collections, attributes and data-* names. Each live object holds a counted reference to
 * its node or element, whose pointer back to the object is cleared by the destructor. Child lists
 * and collections cache what they found and compare a version counter of the document on access,
 * so a tree change needs no notice to them. The attribute maps keep no copy and go to the element
 * on each call.
 */
#include "blink/renderer/core/dom/node_lists.h"

#include <algorithm>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

// --- ChildNodeList -------------------------------------------------------------

ChildNodeList::ChildNodeList(Node& owner) : owner_(&owner) {}

ChildNodeList::~ChildNodeList() {
  // The body runs before the members are destroyed, so owner_ still holds the node here. Without
  // the reset the node would keep a pointer to a freed list.
  owner_->child_nodes_ = nullptr;
}

void ChildNodeList::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(owner_.get());
}

// Counts the children once per tree version. A cached length of -1 means not counted yet, as when
// item() was the first to see a new version. A recount also drops the cached position.
unsigned ChildNodeList::length() const {
  uint64_t version = owner_->GetDocument().dom_tree_version();
  if (version_ != version || cached_length_ < 0) {
    version_ = version;
    cached_node_ = nullptr;
    cached_length_ = static_cast<int>(owner_->CountChildren());
  }
  return static_cast<unsigned>(cached_length_);
}

// Walks sibling links from the cached position or from the first child. In a loop over item(0),
// item(1), item(2) each call takes at most one step, so the loop stays linear.
Node* ChildNodeList::item(unsigned index) const {
  uint64_t version = owner_->GetDocument().dom_tree_version();
  // The cached pointer is not counted and may be stale after a tree change. version_ is shared
  // with length(), so the count must be reset here too, or length() would take the old one as
  // current.
  if (version_ != version) {
    version_ = version;
    cached_node_ = nullptr;
    cached_length_ = -1;
  }
  Node* node;
  unsigned i;
  // Cached at 4 and asked for 6, the loop below takes two steps forward; an equal index takes
  // none.
  if (cached_node_ && cached_index_ <= index) {
    node = cached_node_;
    i = cached_index_;
  } else if (cached_node_ && index < cached_index_ &&
             cached_index_ - index < index) {
    // Going back is chosen when it is shorter than starting at the front. With the cache at 10,
    // index 7 takes 3 steps back instead of 7 forward, while index 3 would need 7 back and so
    // starts at the first child.
    node = cached_node_;
    i = cached_index_;
    while (node && i > index) {
      node = node->previousSibling();
      --i;
    }
    cached_node_ = node;
    cached_index_ = i;
    return node;
  } else {
    node = owner_->firstChild();
    i = 0;
  }
  while (node && i < index) {
    node = node->nextSibling();
    ++i;
  }
  // For an index past the end node is null, and the cache keeps its last valid position.
  if (node) {
    cached_node_ = node;
    cached_index_ = i;
  }
  return node;
}

// --- StaticNodeList ------------------------------------------------------------

StaticNodeList::StaticNodeList(std::vector<scoped_refptr<Node>> nodes)
    : nodes_(std::move(nodes)) {}

scoped_refptr<StaticNodeList> StaticNodeList::Create(
    std::vector<scoped_refptr<Node>> nodes) {
  return scoped_refptr<StaticNodeList>(new StaticNodeList(std::move(nodes)));
}

void StaticNodeList::Trace(ScriptWrappableVisitor& visitor) const {
  // Nodes of a snapshot may have left the tree since, so each is traced by itself.
  for (const auto& n : nodes_)
    visitor.Trace(n.get());
}

// --- HTMLCollection ------------------------------------------------------------

HTMLCollection::HTMLCollection(ContainerNode& root, Scope scope, Filter filter,
                               std::string key)
    : root_(&root),
      scope_(scope),
      filter_(std::move(filter)),
      key_(std::move(key)) {
  // Collections without a key are registered too; Create() passes over them because it looks for a
  // non-empty key.
  root.collections_.push_back(this);
}

HTMLCollection::~HTMLCollection() {
  auto& list = root_->collections_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

scoped_refptr<HTMLCollection> HTMLCollection::Create(ContainerNode& root,
                                                     Scope scope,
                                                     Filter filter,
                                                     std::string key) {
  // A hit compares the key alone and drops the scope and filter passed in, so within one root a
  // key must stand for both.
  if (!key.empty()) {
    for (HTMLCollection* c : root.collections_) {
      if (c->key_ == key)
        return scoped_refptr<HTMLCollection>(c);
    }
  }
  return scoped_refptr<HTMLCollection>(
      new HTMLCollection(root, scope, std::move(filter), std::move(key)));
}

void HTMLCollection::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(root_.get());
}

// Refills the cache when the element version has moved. The cached pointers are not counted and
// hold good for that version only. A later call may refill the same vector, so don't keep the
// returned reference across a tree change.
const std::vector<Element*>& HTMLCollection::Elements() const {
  uint64_t version = root_->GetDocument().element_tree_version();
  if (version == version_)
    return cache_;
  version_ = version;
  cache_.clear();
  if (scope_ == Scope::kChildren) {
    for (Node* n = root_->firstChild(); n; n = n->nextSibling()) {
      if (n->IsElementNode() && filter_(*static_cast<Element*>(n)))
        cache_.push_back(static_cast<Element*>(n));
    }
  } else {
    // Starting below the root leaves the root itself out, and passing it as the limit keeps the
    // walk inside its subtree.
    for (Node* n = root_->firstChild(); n; n = n->NextInPreOrder(root_.get())) {
      if (n->IsElementNode() && filter_(*static_cast<Element*>(n)))
        cache_.push_back(static_cast<Element*>(n));
    }
  }
  return cache_;
}

unsigned HTMLCollection::length() const {
  return static_cast<unsigned>(Elements().size());
}

Element* HTMLCollection::item(unsigned index) const {
  const auto& elements = Elements();
  return index < elements.size() ? elements[index] : nullptr;
}

Element* HTMLCollection::namedItem(const std::string& name) const {
  if (name.empty())
    return nullptr;
  // Ids get a full pass of their own, so an id match late in the tree wins over a name match that
  // comes earlier.
  for (Element* e : Elements()) {
    if (e->id() == name)
      return e;
  }
  for (Element* e : Elements()) {
    if (e->IsHTMLNamespace()) {
      const std::string* n = e->FastGetAttribute("name");
      if (n && *n == name)
        return e;
    }
  }
  return nullptr;
}

std::vector<std::string> HTMLCollection::SupportedNames() const {
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    // The linear search keeps names in the order first seen, with an element's id ahead of its
    // name.
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end())
      names.push_back(n);
  };
  for (Element* e : Elements()) {
    add(e->id());
    if (e->IsHTMLNamespace()) {
      if (const std::string* n = e->FastGetAttribute("name"))
        add(*n);
    }
  }
  return names;
}

// --- NamedNodeMap ----------------------------------------------------------------

NamedNodeMap::NamedNodeMap(Element& element) : element_(&element) {}

NamedNodeMap::~NamedNodeMap() {
  element_->attributes_map_ = nullptr;
}

void NamedNodeMap::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

unsigned NamedNodeMap::length() const {
  return static_cast<unsigned>(element_->attributes_vector().size());
}

scoped_refptr<Attr> NamedNodeMap::item(unsigned index) const {
  if (index >= element_->attributes_vector().size())
    return nullptr;
  return element_->EnsureAttr(index);
}

scoped_refptr<Attr> NamedNodeMap::getNamedItem(
    const std::string& name) const {
  return element_->getAttributeNode(name);
}

scoped_refptr<Attr> NamedNodeMap::getNamedItemNS(const std::optional<std::string>& ns,
                                   const std::string& local_name) const {
  // A null namespace is looked up as the empty one. The largest size_t is the "not found" result.
  size_t i = element_->FindAttributeNS(ns.value_or(""), local_name);
  return i == static_cast<size_t>(-1) ? nullptr : element_->EnsureAttr(i);
}

scoped_refptr<Attr> NamedNodeMap::removeNamedItem(const std::string& name,
                                                  ExceptionState& es) {
  // Fetched before the removal, since the name would find nothing afterwards and the caller gets
  // the removed attribute back.
  scoped_refptr<Attr> attr = element_->getAttributeNode(name);
  if (!attr) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "No item with name '" + name + "' was found.");
    return nullptr;
  }
  element_->removeAttribute(name);
  return attr;
}

std::vector<std::string> NamedNodeMap::SupportedNames() const {
  return element_->getAttributeNames();
}

// --- DOMStringMap ------------------------------------------------------------------

DOMStringMap::DOMStringMap(Element& element) : element_(&element) {}

DOMStringMap::~DOMStringMap() {
  element_->dataset_ = nullptr;
}

void DOMStringMap::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

namespace {

// "data-foo-bar" -> "fooBar"; nullopt when not a data attribute name.
std::optional<std::string> AttributeToProperty(const std::string& attr) {
  if (attr.compare(0, 5, "data-") != 0)
    return std::nullopt;
  std::string out;
  for (size_t i = 5; i < attr.size(); ++i) {
    char c = attr[i];
    // Upper case is refused because "data-fooBar" and "data-foo-bar" would otherwise both become
    // "fooBar".
    if (c >= 'A' && c <= 'Z')
      return std::nullopt;
    // Only a dash before a lower-case letter is folded; others stay. "data-a--b" becomes "a-B",
    // and "data-foo-1" becomes "foo-1".
    if (c == '-' && i + 1 < attr.size() && attr[i + 1] >= 'a' &&
        attr[i + 1] <= 'z') {
      out.push_back(static_cast<char>(attr[i + 1] - 32));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The inverse of AttributeToProperty(): "fooBar" gives "data-foo-bar", and "a-B" gives "data-a--b"
// again.
std::string PropertyToAttribute(const std::string& name) {
  std::string out = "data-";
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('-');
      out.push_back(static_cast<char>(c + 32));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> DOMStringMap::SupportedNames() const {
  std::vector<std::string> names;
  for (const Attribute& a : element_->attributes_vector()) {
    if (!a.namespace_uri.empty())
      continue;
    if (auto name = AttributeToProperty(a.local_name))
      names.push_back(*name);
  }
  return names;
}

// Converts each attribute name rather than the wanted one, so "foo-bar" does not find
// data-foo-bar, which is exposed as "fooBar".
std::optional<std::string> DOMStringMap::Get(const std::string& name) const {
  for (const Attribute& a : element_->attributes_vector()) {
    if (!a.namespace_uri.empty())
      continue;
    auto prop = AttributeToProperty(a.local_name);
    if (prop && *prop == name)
      return a.value;
  }
  return std::nullopt;
}

bool DOMStringMap::Set(const std::string& name, const std::string& value,
                       ExceptionState& es) {
  // Such a name would not read back: "foo-bar" would be stored as data-foo-bar and then appear as
  // "fooBar". Writing i + 1 < size also copes with an empty name, where size - 1 would wrap.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '-' && name[i + 1] >= 'a' && name[i + 1] <= 'z') {
      es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                           "'" + name +
                               "' is not a valid property name.");
      return false;
    }
  }
  element_->setAttribute(PropertyToAttribute(name), value, es);
  // setAttribute() can fail as well, so the result comes from the exception state.
  return !es.HadException();
}

bool DOMStringMap::Delete(const std::string& name) {
  std::string attr = PropertyToAttribute(name);
  if (!element_->hasAttribute(attr))
    return false;
  element_->removeAttribute(attr);
  return true;
}

}  // namespace blink
