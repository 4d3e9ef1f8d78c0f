#ifndef BLINK_RENDERER_CORE_FRAME_HISTORY_H_
#define BLINK_RENDERER_CORE_FRAME_HISTORY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "url/gurl.h"

namespace blink {

class DOMWrapperWorld;
class ExceptionState;
class LocalDOMWindow;

// The session history of one document: same-document entries made by
// pushState and fragment changes. Traversal (back/forward/go) happens in a
// later task and fires popstate (and hashchange when only the fragment
// differs); states are serialized values, deserialized per world.
class History final : public ScriptWrappable {
 public:
  explicit History(LocalDOMWindow& window);
  void WindowGone() { window_ = nullptr; }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  unsigned length() const { return static_cast<unsigned>(entries_.size()); }
  // The current entry's serialized state (empty: null).
  const std::vector<uint8_t>& state() const;
  // Each world's deserialization of the current state, kept until the
  // entry changes (history.state === history.state).
  ScriptValueRef& StateForWorld(DOMWrapperWorld* world);
  void PushState(std::vector<uint8_t> state, const std::string& url,
                 bool replace, ExceptionState& es);
  void go(int delta);
  void back() { go(-1); }
  void forward() { go(1); }
  std::string scrollRestoration() const { return "auto"; }

  // A fragment navigation from location or a link.
  void NavigateToFragment(const GURL& url, bool replace);
  // A move the frame's host asked for: to `url` by its fragment (offset
  // 0), or `history_offset` entries away, at once. The host is not told of
  // it again.
  void NavigateFromHost(const GURL& url, int history_offset);

 private:
  struct Entry {
    GURL url;
    std::vector<uint8_t> state;
  };
  ~History() override;
  void Traverse(int index);
  // Tells the frame's client of a committed move, unless the host asked
  // for it.
  void DidNavigate(const GURL& url, bool replace, int history_offset);
  static void FireHashChange(LocalDOMWindow& window, const std::string& from,
                             const std::string& to);
  void ClearStateCache();
  // Whether pushState/replaceState may give the document `target`.
  bool CanChangeToURL(const GURL& target) const;

  // Not owned: the window owns this object and clears the pointer when
  // it goes first.
  LocalDOMWindow* window_;
  std::vector<Entry> entries_;
  size_t current_ = 0;
  bool navigating_from_host_ = false;
  std::vector<std::pair<DOMWrapperWorld*, std::unique_ptr<ScriptValueRef>>>
      state_cache_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_HISTORY_H_
