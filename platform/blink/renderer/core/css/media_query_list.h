#ifndef BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_LIST_H_
#define BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_LIST_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class LocalDOMWindow;

// matchMedia(): a media query list of a window, whose answer scripts read
// and whose change they hear of. The window evaluates its lists at each
// frame (after the viewport or the user's settings changed) and keeps the
// ones with listeners alive for their listeners.
class MediaQueryList final : public EventTarget {
 public:
  static scoped_refptr<MediaQueryList> Create(LocalDOMWindow& window,
                                              const std::string& media);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& media() const { return media_; }
  bool matches();
  // Evaluates the query again; fires change when the answer changed.
  void MediaChanged();
  void WindowDestroyed() { window_ = nullptr; }

 private:
  MediaQueryList(LocalDOMWindow& window, const std::string& media);
  ~MediaQueryList() override;
  bool Evaluate() const;

  LocalDOMWindow* window_;
  std::string media_;
  bool matches_;
};

class MediaQueryListEvent final : public Event {
 public:
  static scoped_refptr<MediaQueryListEvent> Create(const std::string& media,
                                                   bool matches) {
    return scoped_refptr<MediaQueryListEvent>(
        new MediaQueryListEvent(media, matches));
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& media() const { return media_; }
  bool matches() const { return matches_; }

 private:
  MediaQueryListEvent(const std::string& media, bool matches)
      : Event("change", EventInit{}), media_(media), matches_(matches) {}
  std::string media_;
  bool matches_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_LIST_H_
