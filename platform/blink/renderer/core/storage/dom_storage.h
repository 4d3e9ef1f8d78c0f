#ifndef BLINK_RENDERER_CORE_STORAGE_DOM_STORAGE_H_
#define BLINK_RENDERER_CORE_STORAGE_DOM_STORAGE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;

// window.localStorage and window.sessionStorage: the window's copy of its
// storage area, read once from the browser and kept current by the
// browser's news of the other documents' changes, so that reads never
// leave the renderer. Writes change the copy at once and go to the browser
// without waiting.
class DOMStorage final : public ScriptWrappable {
 public:
  DOMStorage(LocalDOMWindow& window, bool session);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  bool is_session() const { return session_; }

  uint32_t length();
  std::optional<std::string> key(uint32_t index);
  std::optional<std::string> getItem(const std::string& key);
  void setItem(const std::string& key, const std::string& value,
               ExceptionState& es);
  void removeItem(const std::string& key);
  void clear();

  // Named properties: the items.
  std::optional<std::string> NamedItem(const std::string& name) {
    return getItem(name);
  }
  void SetNamedItem(const std::string& name, const std::string& value,
                    ExceptionState& es) {
    setItem(name, value, es);
  }
  bool DeleteNamedItem(const std::string& name);
  std::vector<std::string> SupportedNames();

  // Another document changed the area (`key` null: cleared; `new_value`
  // null: removed).
  void ApplyRemoteChange(const std::optional<std::string>& key,
                         const std::optional<std::string>& new_value);

 private:
  void EnsureLoaded();

  LocalDOMWindow* window_;
  const bool session_;
  bool loaded_ = false;
  std::map<std::string, std::string> items_;
  size_t units_ = 0;
  // key(index) walks the map once per change, not once per call.
  std::vector<const std::string*> keys_;
  bool keys_valid_ = false;
};

struct StorageEventInit : EventInit {
  std::optional<std::string> key;
  std::optional<std::string> old_value;
  std::optional<std::string> new_value;
  std::string url;
  scoped_refptr<DOMStorage> storage_area;
};

class StorageEvent final : public Event {
 public:
  static scoped_refptr<StorageEvent> Create(const std::string& type,
                                            const StorageEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  const std::optional<std::string>& key() const { return key_; }
  const std::optional<std::string>& oldValue() const { return old_value_; }
  const std::optional<std::string>& newValue() const { return new_value_; }
  const std::string& url() const { return url_; }
  DOMStorage* storageArea() const { return storage_area_.get(); }
  void initStorageEvent(const std::string& type, bool bubbles,
                        bool cancelable,
                        const std::optional<std::string>& key,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& new_value,
                        const std::string& url, DOMStorage* storage_area);

 private:
  StorageEvent(const std::string& type, const StorageEventInit& init);
  std::optional<std::string> key_;
  std::optional<std::string> old_value_;
  std::optional<std::string> new_value_;
  std::string url_;
  scoped_refptr<DOMStorage> storage_area_;
};

// The browser's news of a change to one of `window`'s areas by another
// document: the window's copy follows it and a storage event fires there.
void DispatchStorageChange(LocalDOMWindow& window, bool session,
                           const std::optional<std::string>& key,
                           const std::optional<std::string>& old_value,
                           const std::optional<std::string>& new_value,
                           const std::string& url);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_STORAGE_DOM_STORAGE_H_
