#ifndef BLINK_RENDERER_CORE_FRAME_CLIPBOARD_H_
#define BLINK_RENDERER_CORE_FRAME_CLIPBOARD_H_

#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class LocalDOMWindow;

// navigator.clipboard: the system clipboard through the browser, which
// decides whether the page may use it.
class Clipboard final : public EventTarget {
 public:
  static Clipboard* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  // The types pages may read and write.
  static bool Supports(const std::string& type);

 private:
  Clipboard() = default;
  ~Clipboard() override = default;
};

// What one clipboard entry holds, by type.
class ClipboardItem final : public ScriptWrappable {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;
  static scoped_refptr<ClipboardItem> Create(Entries entries);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const Entries& entries() const { return entries_; }

 private:
  explicit ClipboardItem(Entries entries) : entries_(std::move(entries)) {}
  ~ClipboardItem() override = default;
  Entries entries_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_CLIPBOARD_H_
