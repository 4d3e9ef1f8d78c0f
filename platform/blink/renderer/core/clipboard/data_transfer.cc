/*
 * Gives script access to the data of a drag or clipboard event. DataTransfer, its item list and
 * its items all work on one DragDataStore, whose mode decides what a call may do: read/write
 * allows changes, protected withholds contents but still shows types, and other modes only allow
 * reading. Items hold no data; they keep an entry's id and look it up at each call, so an item
 * goes empty once its entry is removed. Item and file list objects are cached so that repeated
 * calls can return the same object.
 */
#include "blink/renderer/core/clipboard/data_transfer.h"

#include <algorithm>
#include <cctype>

#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

constexpr const char* kDropEffects[] = {"none", "copy", "link", "move"};
constexpr const char* kEffectsAllowed[] = {
    "none", "copy", "copyLink", "copyMove", "link",
    "linkMove", "move", "all", "uninitialized"};

// The comparison is exact, so "Copy" does not match "copy".
template <size_t N>
bool OneOf(const std::string& value, const char* const (&values)[N]) {
  return std::any_of(std::begin(values), std::end(values),
                     [&](const char* v) { return value == v; });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first URL of a text/uri-list (its lines that are not comments).
std::string FirstUrl(const std::string& list) {
  // Lines end at "\n" with an optional "\r" before it: "#a\r\nb" gives "b". A list with only
  // comments or blank lines gives an empty string.
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') return line;
    start = end + 1;
  }
  return std::string();
}

}  // namespace

// --- the store ----------------------------------------------------------------

std::string DragDataStore::NormalizeFormat(const std::string& format) {
  // Maps the short names to MIME types in any case ("Text" becomes "text/plain"). Other formats
  // are only lowercased, and SetString and StringEntry compare exactly, so callers must normalize
  // first.
  std::string lower = Lower(format);
  if (lower == "text") return "text/plain";
  if (lower == "url") return "text/uri-list";
  return lower;
}

// The pointer refers into entries and holds only until that list changes. Files are skipped even
// when their type matches.
const DragDataStore::Entry* DragDataStore::StringEntry(
    const std::string& type) const {
  for (const Entry& e : entries)
    if (!e.is_file && e.type == type) return &e;
  return nullptr;
}

// An existing string of this type is replaced in place, keeping its id and position, so items
// already handed out show the new data.
void DragDataStore::SetString(const std::string& type, std::string data) {
  for (Entry& e : entries) {
    if (!e.is_file && e.type == type) {
      e.data = std::move(data);
      return;
    }
  }
  Entry entry;
  entry.id = next_id++;
  entry.type = type;
  entry.data = std::move(data);
  entries.push_back(std::move(entry));
}

// The file must not be null. Files are never merged: two of the same type become two entries.
void DragDataStore::AddFile(scoped_refptr<File> file) {
  Entry entry;
  entry.id = next_id++;
  entry.is_file = true;
  // Has to run before the move below, which empties file.
  entry.type = Lower(file->type());
  entry.file = std::move(file);
  entries.push_back(std::move(entry));
}

// File types are not listed; however many files there are, they add a single "Files" at the end.
std::vector<std::string> DragDataStore::Types() const {
  std::vector<std::string> out;
  for (const Entry& e : entries)
    if (!e.is_file) out.push_back(e.type);
  if (HasFiles()) out.push_back("Files");
  return out;
}

bool DragDataStore::HasFiles() const {
  return std::any_of(entries.begin(), entries.end(),
                     [](const Entry& e) { return e.is_file; });
}

// --- DataTransfer ---------------------------------------------------------------

DataTransfer::DataTransfer(std::shared_ptr<DragDataStore> store)
    : store_(std::move(store)) {}

scoped_refptr<DataTransfer> DataTransfer::Create() {
  return Create(std::make_shared<DragDataStore>());
}

scoped_refptr<DataTransfer> DataTransfer::Create(
    std::shared_ptr<DragDataStore> store) {
  return scoped_refptr<DataTransfer>(new DataTransfer(std::move(store)));
}

void DataTransfer::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(items_.get());
  visitor.Trace(files_.get());
}

bool DataTransfer::CanWrite() const {
  return store() && store_->mode == DragDataStore::Mode::kReadWrite;
}

// Stricter than having a store, looser than CanWrite: every mode but protected will do.
bool DataTransfer::CanRead() const {
  return store() && store_->mode != DragDataStore::Mode::kProtected;
}

void DataTransfer::setDropEffect(const std::string& effect) {
  // Other values are ignored, as the attribute's rules say.
  if (OneOf(effect, kDropEffects)) drop_effect_ = effect;
}

std::string DataTransfer::effectAllowed() const {
  return store_->effect_allowed;
}

void DataTransfer::setEffectAllowed(const std::string& effect) {
  // Only dragstart (the store's read/write mode) may change it.
  if (CanWrite() && OneOf(effect, kEffectsAllowed))
    store_->effect_allowed = effect;
}

DataTransferItemList* DataTransfer::items() {
  // Made on first use and kept, so script gets the same list each time.
  if (!items_) items_ = DataTransferItemList::Create(this);
  return items_.get();
}

void DataTransfer::setDragImage(Element* image, int32_t x, int32_t y) {
  // Outside read/write mode the call is silently ignored and the earlier image stays.
  if (!CanWrite()) return;
  store_->drag_image = image;
  store_->drag_image_x = x;
  store_->drag_image_y = y;
}

// The mode is not checked, so the types can be seen even while getData returns nothing.
std::vector<std::string> DataTransfer::types() const {
  if (!store()) return {};
  return store_->Types();
}

std::string DataTransfer::getData(const std::string& format) const {
  if (!CanRead()) return std::string();
  std::string type = DragDataStore::NormalizeFormat(format);
  const DragDataStore::Entry* entry = store_->StringEntry(type);
  if (!entry) return std::string();
  // Asks the original format, because after normalizing "url" and "text/uri-list" look alike: the
  // first gets a single URL, the second the whole list.
  if (Lower(format) == "url") return FirstUrl(entry->data);
  return entry->data;
}

void DataTransfer::setData(const std::string& format,
                           const std::string& data) {
  if (!CanWrite()) return;
  store_->SetString(DragDataStore::NormalizeFormat(format), data);
}

// Without a format every string goes; files stay in either case.
void DataTransfer::clearData(const std::optional<std::string>& format) {
  if (!CanWrite()) return;
  auto& entries = store_->entries;
  const std::string type =
      format ? DragDataStore::NormalizeFormat(*format) : std::string();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const DragDataStore::Entry& e) {
                                 return !e.is_file && (!format || e.type == type);
                               }),
                entries.end());
}

// In protected mode, or without a store, the list is empty rather than null.
FileList* DataTransfer::files() {
  std::vector<scoped_refptr<File>> files;
  if (CanRead()) {
    for (const DragDataStore::Entry& e : store_->entries)
      if (e.is_file) files.push_back(e.file);
  }
  // The same list while the files stay the same.
  if (!files_ || files_->files() != files) files_ = FileList::Create(files);
  return files_.get();
}

// --- items ----------------------------------------------------------------------

scoped_refptr<DataTransferItem> DataTransferItem::Create(
    scoped_refptr<DataTransfer> owner, uint64_t entry_id) {
  return scoped_refptr<DataTransferItem>(
      new DataTransferItem(std::move(owner), entry_id));
}

void DataTransferItem::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(owner_.get());
}

// Searches by id, not position, so the item still finds its entry after others are removed. Null
// means the entry or the store is gone.
const DragDataStore::Entry* DataTransferItem::entry() const {
  DragDataStore* store = owner_->store();
  if (!store) return nullptr;
  for (const DragDataStore::Entry& e : store->entries)
    if (e.id == entry_id_) return &e;
  return nullptr;
}

// Like type(), answers in protected mode too; an empty string means the entry is gone.
std::string DataTransferItem::kind() const {
  const DragDataStore::Entry* e = entry();
  if (!e) return std::string();
  return e->is_file ? "file" : "string";
}

std::string DataTransferItem::type() const {
  const DragDataStore::Entry* e = entry();
  return e ? e->type : std::string();
}

std::optional<std::string> DataTransferItem::StringForCallback() const {
  const DragDataStore::Entry* e = entry();
  DragDataStore* store = owner_->store();
  // Testing e first matters: a found entry implies a store, so store->mode is never read through
  // null.
  if (!e || e->is_file || store->mode == DragDataStore::Mode::kProtected)
    return std::nullopt;
  return e->data;
}

// The entry holds the reference, so a caller that keeps the file beyond the entry's life needs its
// own.
File* DataTransferItem::getAsFile() const {
  const DragDataStore::Entry* e = entry();
  DragDataStore* store = owner_->store();
  if (!e || !e->is_file || store->mode == DragDataStore::Mode::kProtected)
    return nullptr;
  return e->file.get();
}

scoped_refptr<DataTransferItemList> DataTransferItemList::Create(
    DataTransfer* owner) {
  return scoped_refptr<DataTransferItemList>(new DataTransferItemList(owner));
}

void DataTransferItemList::Trace(ScriptWrappableVisitor& visitor) const {
  for (const auto& item : items_) visitor.Trace(item.get());
}

uint32_t DataTransferItemList::length() const {
  DragDataStore* store = owner_->store();
  return store ? static_cast<uint32_t>(store->entries.size()) : 0;
}

// Returns the one item object for an id, creating it on first request, so that asking twice gives
// script the same object. Items of removed entries stay in items_, but ids come from a growing
// counter and do not match later entries.
DataTransferItem* DataTransferItemList::ItemFor(uint64_t entry_id) {
  for (const auto& item : items_)
    if (item->entry_id() == entry_id) return item.get();
  items_.push_back(DataTransferItem::Create(owner_, entry_id));
  return items_.back().get();
}

// The index is a position at this moment. After remove(0), item(0) returns the same object that
// item(1) returned before.
DataTransferItem* DataTransferItemList::item(uint32_t index) {
  DragDataStore* store = owner_->store();
  if (!store || index >= store->entries.size()) return nullptr;
  return ItemFor(store->entries[index].id);
}

// Unlike setData, a type already present throws instead of being replaced, and "text" is
// lowercased but not mapped to "text/plain". In the wrong mode it returns null without throwing.
DataTransferItem* DataTransferItemList::add(const std::string& data,
                                            const std::string& type,
                                            ExceptionState& es) {
  DragDataStore* store = owner_->store();
  if (!store || store->mode != DragDataStore::Mode::kReadWrite) return nullptr;
  const std::string lower = Lower(type);
  if (store->StringEntry(lower)) {
    es.ThrowDOMException(DOMExceptionCode::kNotSupportedError,
                         "An item already exists for type '" + lower + "'.");
    return nullptr;
  }
  store->SetString(lower, data);
  // The new entry is last only because the duplicate check ruled out SetString replacing one in
  // place.
  return ItemFor(store->entries.back().id);
}

DataTransferItem* DataTransferItemList::add(File* file, ExceptionState& es) {
  DragDataStore* store = owner_->store();
  if (!store || store->mode != DragDataStore::Mode::kReadWrite || !file)
    return nullptr;
  store->AddFile(file);
  return ItemFor(store->entries.back().id);
}

// Throws in the wrong mode, where add and clear just do nothing; an index past the end is ignored.
void DataTransferItemList::remove(uint32_t index, ExceptionState& es) {
  DragDataStore* store = owner_->store();
  if (!store || store->mode != DragDataStore::Mode::kReadWrite) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The list is not in read/write mode.");
    return;
  }
  if (index < store->entries.size())
    store->entries.erase(store->entries.begin() + index);
}

// Removes files as well as strings, which clearData does not.
void DataTransferItemList::clear() {
  DragDataStore* store = owner_->store();
  if (store && store->mode == DragDataStore::Mode::kReadWrite)
    store->entries.clear();
}

// --- events ---------------------------------------------------------------------

DragEvent::DragEvent(const std::string& type, const DragEventInit& init)
    : MouseEvent(type, init), data_transfer_(init.data_transfer) {}

scoped_refptr<DragEvent> DragEvent::Create(const std::string& type,
                                           const DragEventInit& init) {
  return scoped_refptr<DragEvent>(new DragEvent(type, init));
}

void DragEvent::Trace(ScriptWrappableVisitor& visitor) const {
  // The base class has to report its own references too; this override replaces its Trace.
  MouseEvent::Trace(visitor);
  visitor.Trace(data_transfer_.get());
}

ClipboardEvent::ClipboardEvent(const std::string& type,
                               const ClipboardEventInit& init)
    : Event(type, init), clipboard_data_(init.clipboard_data) {}

scoped_refptr<ClipboardEvent> ClipboardEvent::Create(
    const std::string& type, const ClipboardEventInit& init) {
  return scoped_refptr<ClipboardEvent>(new ClipboardEvent(type, init));
}

void ClipboardEvent::Trace(ScriptWrappableVisitor& visitor) const {
  Event::Trace(visitor);
  visitor.Trace(clipboard_data_.get());
}

// An explicit "true" or "false", in any case, decides. Any other value counts as no attribute, and
// then only images and links with an href can be dragged.
bool IsDraggable(const Element& element) {
  if (const auto value = element.FastGetAttribute("draggable")) {
    const std::string v = Lower(*value);
    if (v == "true") return true;
    if (v == "false") return false;
  }
  if (element.HasTagName("img")) return true;
  return element.HasTagName("a") && element.FastHasAttribute("href");
}

}  // namespace blink
