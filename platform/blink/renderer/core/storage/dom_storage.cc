/*
 * Keeps a window's key-value storage areas as in-memory maps, filled from the frame client on
 * first use. Reads are answered from the map; local changes also adjust a running unit count,
 * which setItem holds to the quota, and are then passed to the client when there is one. The
 * window makes its area objects lazily, after a check of the frame's origin. Changes made by other
 * documents enter through DispatchStorageChange, which updates the map first and then fires a
 * storage event, unless the change came without a URL.
 */
#include "blink/renderer/core/storage/dom_storage.h"

#include "blink/public/common/storage/storage_area_quota.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/storage/cache_storage.h"

namespace blink {

namespace {

// Gives null when the window is null or has no frame, so callers need one test only. Without a
// client, loading leaves the copy empty and changes stay in the copy.
FrameClient* ClientOf(LocalDOMWindow* window) {
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame ? frame->client() : nullptr;
}

}  // namespace

DOMStorage::DOMStorage(LocalDOMWindow& window, bool session)
    : window_(&window), session_(session) {}

// Every public operation except ApplyRemoteChange calls this first, directly or through another
// method, so making the object costs no read of the area.
void DOMStorage::EnsureLoaded() {
  if (loaded_) return;
  // Set before the read, so a missing client or a failed open is not tried again: the copy then
  // stays empty and counts as loaded.
  loaded_ = true;
  std::vector<std::pair<std::string, std::string>> items;
  FrameClient* client = ClientOf(window_);
  if (!client || !client->OpenStorageArea(session_, &items)) return;
  for (auto& [key, value] : items) {
    // The units are counted before the strings are moved into the map, since a moved-from string
    // no longer has a dependable length.
    units_ += StorageUnits(key) + StorageUnits(value);
    items_.emplace(std::move(key), std::move(value));
  }
}

uint32_t DOMStorage::length() {
  EnsureLoaded();
  return static_cast<uint32_t>(items_.size());
}

std::optional<std::string> DOMStorage::key(uint32_t index) {
  EnsureLoaded();
  // With three items the valid indexes are 0 to 2; index 3 gives no value rather than an error.
  if (index >= items_.size()) return std::nullopt;
  // Rebuilds the index from the map, so positions follow the map's sorted key order and not the
  // order of insertion. The pointers stay good because std::map nodes do not move when other items
  // come or go; whatever erases a node must clear keys_valid_.
  if (!keys_valid_) {
    keys_.clear();
    keys_.reserve(items_.size());
    for (const auto& [key, value] : items_) keys_.push_back(&key);
    keys_valid_ = true;
  }
  return *keys_[index];
}

std::optional<std::string> DOMStorage::getItem(const std::string& key) {
  EnsureLoaded();
  auto it = items_.find(key);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

// Works out the total as it would be after the change and commits nothing until that total has
// passed the quota check, so a refused write leaves the map, the count and the client untouched.
void DOMStorage::setItem(const std::string& key,
                         const std::string& value,
                         ExceptionState& es) {
  EnsureLoaded();
  auto it = items_.find(key);
  size_t units = units_;
  if (it != items_.end()) {
    // Storing the value already there is no change, so neither the count nor the client hears of
    // it.
    if (it->second == value) return;
    // Replacing a value swaps only the value's share, as the key is already counted. With units_
    // at 10, an old value of 4 units and a new one of 6, the new total is 10 - 4 + 6 = 12. A new
    // key adds its own units as well.
    units -= StorageUnits(it->second);
  } else {
    units += StorageUnits(key);
  }
  units += StorageUnits(value);
  // A total equal to the quota is still accepted; only one above it throws.
  if (units > kStorageAreaQuota) {
    es.ThrowDOMException(DOMExceptionCode::kQuotaExceededError,
                         "Setting the value of '" + key +
                             "' exceeded the quota.");
    return;
  }
  units_ = units;
  if (it != items_.end()) {
    // Assigning in place keeps the map node and its key, so the cached key pointers stay valid.
    // Only the insertion below changes the positions and has to drop them.
    it->second = value;
  } else {
    items_.emplace(key, value);
    keys_valid_ = false;
  }
  if (FrameClient* client = ClientOf(window_))
    client->StoragePut(session_, key, value);
}

void DOMStorage::removeItem(const std::string& key) {
  EnsureLoaded();
  auto it = items_.find(key);
  if (it == items_.end()) return;
  // Counted before the erase, because `it` and the strings it refers to are gone afterwards.
  units_ -= StorageUnits(it->first) + StorageUnits(it->second);
  items_.erase(it);
  keys_valid_ = false;
  if (FrameClient* client = ClientOf(window_))
    client->StorageRemove(session_, key);
}

void DOMStorage::clear() {
  EnsureLoaded();
  // Clearing an empty area returns early, so the client gets no message for it.
  if (items_.empty()) return;
  items_.clear();
  units_ = 0;
  keys_valid_ = false;
  if (FrameClient* client = ClientOf(window_)) client->StorageClear(session_);
}

// Tells the caller whether the name existed, which removeItem does not report; the removal, the
// unit count and the message to the client are left to removeItem.
bool DOMStorage::DeleteNamedItem(const std::string& name) {
  EnsureLoaded();
  if (!items_.count(name)) return false;
  removeItem(name);
  return true;
}

// Returns copies of the keys in the same sorted order that key(index) uses.
std::vector<std::string> DOMStorage::SupportedNames() {
  EnsureLoaded();
  std::vector<std::string> names;
  names.reserve(items_.size());
  for (const auto& [key, value] : items_) names.push_back(key);
  return names;
}

// Applies a change that the browser already has, so it sends nothing back to the client and makes
// no quota check; it only keeps the map and the unit count in step.
void DOMStorage::ApplyRemoteChange(const std::optional<std::string>& key,
                                   const std::optional<std::string>& new_value) {
  // A copy not read yet reads the browser's area when first used.
  if (!loaded_) return;
  // Dropped for a plain change of value too: the code below erases the old node and inserts a new
  // one, so a cached pointer to the old key would dangle.
  keys_valid_ = false;
  if (!key) {
    items_.clear();
    units_ = 0;
    return;
  }
  auto it = items_.find(*key);
  if (it != items_.end()) {
    // The old item's units come off in full here, and the new item's go on in full below. For a
    // 3-unit key whose value goes from 4 to 6 units, the count drops by 7 and rises by 9.
    units_ -= StorageUnits(it->first) + StorageUnits(it->second);
    items_.erase(it);
  }
  if (new_value) {
    units_ += StorageUnits(*key) + StorageUnits(*new_value);
    items_.emplace(*key, *new_value);
  }
}

// --- StorageEvent ------------------------------------------------------------

StorageEvent::StorageEvent(const std::string& type,
                           const StorageEventInit& init)
    : Event(type, init),
      key_(init.key),
      old_value_(init.old_value),
      new_value_(init.new_value),
      url_(init.url),
      storage_area_(init.storage_area) {}

scoped_refptr<StorageEvent> StorageEvent::Create(const std::string& type,
                                                 const StorageEventInit& init) {
  // The constructor is private, so the object is made with a plain new here and handed straight to
  // a counted reference.
  return scoped_refptr<StorageEvent>(new StorageEvent(type, init));
}

void StorageEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(storage_area_.get());
}

void StorageEvent::initStorageEvent(const std::string& type,
                                    bool bubbles,
                                    bool cancelable,
                                    const std::optional<std::string>& key,
                                    const std::optional<std::string>& old_value,
                                    const std::optional<std::string>& new_value,
                                    const std::string& url,
                                    DOMStorage* storage_area) {
  // An event on its way through its listeners keeps its fields; the call is then ignored without
  // an error.
  if (IsBeingDispatched()) return;
  initEvent(type, bubbles, cancelable);
  key_ = key;
  old_value_ = old_value;
  new_value_ = new_value;
  url_ = url;
  storage_area_ = storage_area;
}

// --- the window's areas ------------------------------------------------------

namespace {

// file: documents share one area, as in other browsers; every other
// document without an origin has none.
bool MayHaveStorage(LocalDOMWindow& window) {
  // A window without a frame has no origin to judge by and gets no storage. An opaque origin is
  // refused too, unless the document's URL has the file scheme.
  LocalFrame* frame = window.frame();
  if (!frame) return false;
  if (!frame->origin().opaque()) return true;
  Document* document = window.document();
  return document && document->url().SchemeIs("file");
}

}  // namespace

DOMStorage* LocalDOMWindow::localStorage(ExceptionState& es) {
  // The check runs only until the area exists. Later calls return the same object, which keeps its
  // loaded copy and its identity for script.
  if (!local_storage_) {
    if (!MayHaveStorage(*this)) {
      es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                           "Storage is disabled inside 'data:' URLs.");
      return nullptr;
    }
    local_storage_ = scoped_refptr<DOMStorage>(new DOMStorage(*this, false));
  }
  return local_storage_.get();
}

DOMStorage* LocalDOMWindow::sessionStorage(ExceptionState& es) {
  if (!session_storage_) {
    if (!MayHaveStorage(*this)) {
      es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                           "Storage is disabled inside 'data:' URLs.");
      return nullptr;
    }
    session_storage_ = scoped_refptr<DOMStorage>(new DOMStorage(*this, true));
  }
  return session_storage_.get();
}

// Returns null when the area was never asked for; unlike the two getters it neither creates one
// nor checks whether the window may have it.
DOMStorage* LocalDOMWindow::ExistingStorage(bool session) const {
  return session ? session_storage_.get() : local_storage_.get();
}

CacheStorage* LocalDOMWindow::caches(ExceptionState& es) {
  if (!caches_) {
    if (!MayHaveStorage(*this)) {
      es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                           "The document has no caches.");
      return nullptr;
    }
    caches_ = scoped_refptr<CacheStorage>(new CacheStorage(*this));
  }
  return caches_.get();
}

void LocalDOMWindow::AddedEventListener(const std::string& type) {
  // Asks for news of changes only once something listens for "storage" in a window that may have
  // areas; other event types cost nothing here.
  if (type != "storage" || !MayHaveStorage(*this)) return;
  if (FrameClient* client = ClientOf(this)) client->ListenForStorageChanges();
}

void DispatchStorageChange(LocalDOMWindow& window,
                           bool session,
                           const std::optional<std::string>& key,
                           const std::optional<std::string>& old_value,
                           const std::optional<std::string>& new_value,
                           const std::string& url) {
  // A window that only listens has its areas made now (read when used).
  IgnoreException es;
  // A window that may not have storage yields null, and `es` swallows the exception, since there
  // is no script caller to receive it.
  DOMStorage* area = session ? window.sessionStorage(es) : window.localStorage(es);
  if (!area) return;
  // The copy is updated before the event goes out, so a listener that reads the area sees the new
  // value. An area made just now is not loaded yet and takes its contents from the browser at its
  // first read.
  area->ApplyRemoteChange(key, new_value);
  // Clearing by the application (no document) changes the copy only.
  if (url.empty()) return;
  StorageEventInit init;
  init.key = key;
  init.old_value = old_value;
  init.new_value = new_value;
  init.url = url;
  init.storage_area = area;
  scoped_refptr<StorageEvent> event = StorageEvent::Create("storage", init);
  // Marked trusted because the browser process caused it, not a page that built the event itself.
  event->SetTrusted(true);
  window.DispatchEvent(*event);
}

}  // namespace blink
