#ifndef BLINK_RENDERER_CORE_LOADER_CHILD_FRAMES_H_
#define BLINK_RENDERER_CORE_LOADER_CHILD_FRAMES_H_

// The frames of a document's iframes, in the same process: an iframe that
// becomes connected gets a LocalFrame (at the end of the DOM call that
// inserted it), which shows about:blank at once and then loads srcdoc or
// src through the frame loader; src and srcdoc changes navigate it again.
// The iframe's load event fires each time its frame's document loaded (or
// failed to), and the parent's load waits for the first one. Removing the
// iframe unloads and detaches its frame.
//
// Bounds: frames nest at most kMaxDepth deep and a page holds at most
// kMaxFrames; an iframe whose URL is that of a frame around it stays
// blank, so a page cannot frame itself without end.

#include <map>
#include <memory>
#include <vector>

#include "base/memory/scoped_refptr.h"

namespace blink {

class DocumentLoader;
class FrameClient;
class HTMLIFrameElement;
class LocalFrame;

class ChildFrames {
 public:
  static constexpr int kMaxDepth = 16;
  static constexpr int kMaxFrames = 1000;

  explicit ChildFrames(DocumentLoader& loader);
  ChildFrames(const ChildFrames&) = delete;
  ChildFrames& operator=(const ChildFrames&) = delete;
  ~ChildFrames();

  void Connected(HTMLIFrameElement& iframe);
  void Disconnected(HTMLIFrameElement& iframe);
  void SourceChanged(HTMLIFrameElement& iframe);
  // `child`'s document fired its load event, or its navigation failed.
  void ChildLoaded(LocalFrame& child);
  // Children whose first load has not ended.
  bool HasPendingLoads() const;
  std::vector<LocalFrame*> Frames() const;
  // Detaches and destroys every child frame (their documents' unload
  // events are the caller's, before).
  void DetachAll();

 private:
  struct Child;

  void Create(HTMLIFrameElement& iframe);
  void Navigate(Child& child);
  void Remove(HTMLIFrameElement* iframe);
  void FireLoadSoon(Child& child);
  static void Destroy(std::unique_ptr<Child> child);

  DocumentLoader& loader_;
  std::map<HTMLIFrameElement*, std::unique_ptr<Child>> children_;
  bool detached_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LOADER_CHILD_FRAMES_H_
