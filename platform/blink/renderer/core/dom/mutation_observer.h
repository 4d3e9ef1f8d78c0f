#ifndef BLINK_RENDERER_CORE_DOM_MUTATION_OBSERVER_H_
#define BLINK_RENDERER_CORE_DOM_MUTATION_OBSERVER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;
class MutationObserver;
class Node;
class NodeList;
class StaticNodeList;

class MutationRecord : public ScriptWrappable {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  const std::string& type() const { return type_; }
  Node* target() const { return target_.get(); }
  NodeList* addedNodes() const;
  NodeList* removedNodes() const;
  Node* previousSibling() const { return previous_.get(); }
  Node* nextSibling() const { return next_.get(); }
  const std::optional<std::string>& attributeName() const { return name_; }
  const std::optional<std::string>& attributeNamespace() const { return ns_; }
  const std::optional<std::string>& oldValue() const { return old_value_; }

 private:
  friend class MutationObserver;
  MutationRecord();
  ~MutationRecord() override;

  std::string type_;
  scoped_refptr<Node> target_;
  scoped_refptr<StaticNodeList> added_;
  scoped_refptr<StaticNodeList> removed_;
  scoped_refptr<Node> previous_;
  scoped_refptr<Node> next_;
  std::optional<std::string> name_;
  std::optional<std::string> ns_;
  std::optional<std::string> old_value_;
};

struct MutationObserverInit {
  bool child_list = false;
  std::optional<bool> attributes;
  std::optional<bool> character_data;
  bool subtree = false;
  std::optional<bool> attribute_old_value;
  std::optional<bool> character_data_old_value;
  std::optional<std::vector<std::string>> attribute_filter;
};

struct MutationObserverOptions {
  bool child_list = false;
  bool attributes = false;
  bool character_data = false;
  bool subtree = false;
  bool attribute_old_value = false;
  bool character_data_old_value = false;
  bool has_filter = false;
  std::vector<std::string> attribute_filter;
};

// One observe() call's registration, kept on the observed node.
struct MutationObserverRegistration {
  scoped_refptr<MutationObserver> observer;
  MutationObserverOptions options;
  // Transient registrations follow removed nodes until delivery.
  bool transient = false;
  Node* source = nullptr;
};

// The callback of an observer (a script function, or C++ in tests).
class MutationCallback {
 public:
  virtual ~MutationCallback() = default;
  virtual void Call(const std::vector<scoped_refptr<MutationRecord>>& records,
                    MutationObserver& observer) = 0;
  virtual void Trace(ScriptWrappableVisitor& visitor) const {}
};

class MutationObserver : public ScriptWrappable {
 public:
  static scoped_refptr<MutationObserver> Create(
      std::unique_ptr<MutationCallback> callback);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  void observe(Node* target, const MutationObserverInit& init,
               ExceptionState& es);
  void disconnect();
  std::vector<scoped_refptr<MutationRecord>> takeRecords();

  // Called by the tree when it changes.
  static void QueueChildList(Node& target,
                             std::vector<scoped_refptr<Node>> added,
                             std::vector<scoped_refptr<Node>> removed,
                             Node* previous, Node* next);
  static void QueueAttribute(Node& target, const std::string& local_name,
                             const std::optional<std::string>& ns,
                             const std::optional<std::string>& old_value);
  static void QueueCharacterData(Node& target,
                                 const std::string& old_value);
  // Before a node is removed: observers of its ancestors with `subtree`
  // follow it until their next delivery.
  static void AddTransientRegistrations(Node& removed, Node& parent);

  // How delivery is scheduled: the bindings queue a microtask. Without a
  // scheduler, DeliverMutations() must be called explicitly.
  using MicrotaskScheduler = std::function<void(std::function<void()>)>;
  static void SetMicrotaskScheduler(MicrotaskScheduler scheduler);
  // Notifies every observer with pending records, oldest observer first,
  // until none is left.
  static void DeliverMutations();

  // A node this observer is registered on is being destroyed.
  void NodeGone(Node* node);

 private:
  explicit MutationObserver(std::unique_ptr<MutationCallback> callback);
  ~MutationObserver() override;
  static void Enqueue(MutationObserver& observer,
                      scoped_refptr<MutationRecord> record);
  void RemoveTransientRegistrations();

  std::unique_ptr<MutationCallback> callback_;
  std::vector<scoped_refptr<MutationRecord>> records_;
  // Nodes this observer is registered on (they hold the registration).
  std::vector<Node*> nodes_;
  uint64_t creation_order_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_MUTATION_OBSERVER_H_
