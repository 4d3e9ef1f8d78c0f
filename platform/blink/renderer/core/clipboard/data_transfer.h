#ifndef BLINK_RENDERER_CORE_CLIPBOARD_DATA_TRANSFER_H_
#define BLINK_RENDERER_CORE_CLIPBOARD_DATA_TRANSFER_H_

// What a drag or a clipboard event carries: the drag data store (typed
// strings and files) behind the DataTransfer objects the page's events
// see, with the modes that say what each event may do with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/fileapi/file.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Element;
class DataTransferItemList;

// The data one drag (or one clipboard event) carries; shared by the
// DataTransfer objects of its events and by their items.
struct DragDataStore {
  // Read/write in dragstart, copy and cut; read-only in drop and paste;
  // protected in the other drag events (types visible, data not).
  enum class Mode { kReadWrite, kReadOnly, kProtected };
  struct Entry {
    // An id of the entry for the lifetime of the store (items keep it).
    uint64_t id = 0;
    bool is_file = false;
    std::string type;
    std::string data;
    scoped_refptr<File> file;
  };
  Mode mode = Mode::kReadWrite;
  std::string effect_allowed = "uninitialized";
  std::vector<Entry> entries;
  uint64_t next_id = 1;
  // The element and offset (of the pointer in it) setDragImage named: the
  // picture that follows the pointer in place of the dragged element's.
  scoped_refptr<Element> drag_image;
  int32_t drag_image_x = 0;
  int32_t drag_image_y = 0;

  // "text" and "url" as getData and setData read them, lower case.
  static std::string NormalizeFormat(const std::string& format);
  const Entry* StringEntry(const std::string& type) const;
  // Replaces (or adds) the string entry of `type`.
  void SetString(const std::string& type, std::string data);
  void AddFile(scoped_refptr<File> file);
  std::vector<std::string> Types() const;
  bool HasFiles() const;
};

class DataTransfer final : public ScriptWrappable {
 public:
  // A store of its own, read/write (what `new DataTransfer()` gives).
  static scoped_refptr<DataTransfer> Create();
  static scoped_refptr<DataTransfer> Create(
      std::shared_ptr<DragDataStore> store);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  const std::string& dropEffect() const { return drop_effect_; }
  void setDropEffect(const std::string& effect);
  std::string effectAllowed() const;
  void setEffectAllowed(const std::string& effect);
  DataTransferItemList* items();
  void setDragImage(Element* image, int32_t x, int32_t y);
  std::vector<std::string> types() const;
  std::string getData(const std::string& format) const;
  void setData(const std::string& format, const std::string& data);
  void clearData(const std::optional<std::string>& format);
  FileList* files();

  // After its event: the object no longer reads or changes the store.
  void Disconnect() { disconnected_ = true; }
  DragDataStore* store() const { return disconnected_ ? nullptr : store_.get(); }

 private:
  explicit DataTransfer(std::shared_ptr<DragDataStore> store);
  bool CanWrite() const;
  bool CanRead() const;

  std::shared_ptr<DragDataStore> store_;
  bool disconnected_ = false;
  std::string drop_effect_ = "none";
  scoped_refptr<DataTransferItemList> items_;
  scoped_refptr<FileList> files_;
};

class DataTransferItem final : public ScriptWrappable {
 public:
  static scoped_refptr<DataTransferItem> Create(
      scoped_refptr<DataTransfer> owner, uint64_t entry_id);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string kind() const;
  std::string type() const;
  // The string the callback of getAsString hears; nothing when the item
  // is a file, gone, or the store is not readable.
  std::optional<std::string> StringForCallback() const;
  File* getAsFile() const;
  uint64_t entry_id() const { return entry_id_; }

 private:
  DataTransferItem(scoped_refptr<DataTransfer> owner, uint64_t entry_id)
      : owner_(std::move(owner)), entry_id_(entry_id) {}
  const DragDataStore::Entry* entry() const;
  scoped_refptr<DataTransfer> owner_;
  uint64_t entry_id_;
};

class ExceptionState;

class DataTransferItemList final : public ScriptWrappable {
 public:
  static scoped_refptr<DataTransferItemList> Create(DataTransfer* owner);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  uint32_t length() const;
  DataTransferItem* item(uint32_t index);
  DataTransferItem* add(const std::string& data, const std::string& type,
                        ExceptionState& es);
  DataTransferItem* add(File* file, ExceptionState& es);
  void remove(uint32_t index, ExceptionState& es);
  void clear();

 private:
  explicit DataTransferItemList(DataTransfer* owner) : owner_(owner) {}
  DataTransferItem* ItemFor(uint64_t entry_id);
  // Not a reference: the DataTransfer owns its list.
  DataTransfer* owner_;
  std::vector<scoped_refptr<DataTransferItem>> items_;
};

struct DragEventInit : MouseEventInit {
  scoped_refptr<DataTransfer> data_transfer;
};

class DragEvent final : public MouseEvent {
 public:
  static scoped_refptr<DragEvent> Create(const std::string& type,
                                         const DragEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  DataTransfer* dataTransfer() const { return data_transfer_.get(); }

 private:
  DragEvent(const std::string& type, const DragEventInit& init);
  scoped_refptr<DataTransfer> data_transfer_;
};

struct ClipboardEventInit : EventInit {
  scoped_refptr<DataTransfer> clipboard_data;
};

class ClipboardEvent final : public Event {
 public:
  static scoped_refptr<ClipboardEvent> Create(const std::string& type,
                                              const ClipboardEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  DataTransfer* clipboardData() const { return clipboard_data_.get(); }

 private:
  ClipboardEvent(const std::string& type, const ClipboardEventInit& init);
  scoped_refptr<DataTransfer> clipboard_data_;
};

// Whether a press on `element` may start dragging it: the draggable
// attribute, else links with an href and images.
bool IsDraggable(const Element& element);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CLIPBOARD_DATA_TRANSFER_H_
