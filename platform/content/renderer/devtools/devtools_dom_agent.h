#ifndef CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_DOM_AGENT_H_
#define CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_DOM_AGENT_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/values.h"

namespace blink {
class Document;
class Element;
class MutationObserver;
class MutationRecord;
class LocalFrame;
class Node;
}  // namespace blink

namespace content {

class DevToolsCssAgent;

// The page domains of one session that the renderer answers from the
// engine's document: DOM (the tree, queries, markup, attributes) and the
// Page commands that need the document. Node ids are the session's own,
// from 1, kept until the document goes.
class DevToolsDomAgent {
 public:
  // How a command ended: `error` empty means `result` is the answer.
  struct Outcome {
    base::Value::Dict result;
    std::string error;
    int code = -32000;
    // Events the command causes, sent before its answer: (method, params).
    std::vector<std::pair<std::string, base::Value::Dict>> events;
  };

  using EventSink =
      std::function<void(const std::string& method, base::Value::Dict params)>;

  DevToolsDomAgent();
  ~DevToolsDomAgent();

  // Where the events of later page changes go (the tree following them).
  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }

  // Whether `method` is one of ours.
  static bool Handles(const std::string& method);
  Outcome Run(blink::LocalFrame* frame, const std::string& target_id,
              const std::string& method, const base::Value::Dict& params);
  // The document was replaced: every id is forgotten.
  void Reset();
  // The id of `node`, made when it has none.
  int IdFor(blink::Node* node);
  bool dom_enabled() const { return dom_enabled_; }
  // Makes the front end know `node`: the children of each ancestor it has
  // not been shown yet come as DOM.setChildNodes events, from the top.
  void PushPath(blink::Node* node,
                std::vector<std::pair<std::string, base::Value::Dict>>* events);
  // The node `params` names by nodeId or backendNodeId.
  blink::Node* NodeFor(const base::Value::Dict& params, std::string* error);

 private:
  base::Value::Dict Describe(blink::Node* node, int depth,
                             const std::string& target_id);
  // The children the protocol shows of `node`, `depth` levels down (-1:
  // all); an element whose only child is text shows it at any depth.
  base::Value::List DescribeChildren(blink::Node* node, int depth,
                                     const std::string& target_id);
  // Paints the boxes of `element` over the page (null: none).
  void Highlight(blink::LocalFrame* frame, blink::Element* element,
                 const base::Value::Dict* config);
  void SetInspectMode(blink::LocalFrame* frame, bool on,
                      const base::Value::Dict* config);
  void Observe(blink::Node& root);
  void StopObserving();
  void OnMutations(const std::vector<scoped_refptr<blink::MutationRecord>>& records);
  // The children of a node whose list the front end has: what it has now
  // told with inserted and removed events.
  void UpdateChildren(blink::Node* parent);

  std::unique_ptr<DevToolsCssAgent> css_;
  EventSink sink_;
  scoped_refptr<blink::MutationObserver> observer_;
  // The nodes the front end was shown, and the children it was shown of
  // each node whose children it has.
  // While inspect mode is on: the page's mouse goes to us.
  std::shared_ptr<bool> inspect_alive_;
  base::Value::Dict inspect_config_;
  std::set<int> sent_;
  std::map<int, std::vector<int>> children_sent_;
  std::map<int, scoped_refptr<blink::Node>> nodes_;
  std::map<blink::Node*, int> ids_;
  int next_id_ = 1;
  std::string target_id_;
  bool dom_enabled_ = false;
};

}  // namespace content

#endif  // CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_DOM_AGENT_H_
