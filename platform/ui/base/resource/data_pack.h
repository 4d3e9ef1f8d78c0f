#ifndef UI_BASE_RESOURCE_DATA_PACK_H_
#define UI_BASE_RESOURCE_DATA_PACK_H_

// A resource pack is one file holding numbered blobs (HTML, scripts, images,
// UTF-8 strings). All integers are unsigned 32-bit little-endian:
//
//   offset 0       magic "KPAK"
//          4       format version, 1
//          8       entry count N
//         12       N entries of {id, offset}, ids strictly ascending
//   12 + 8 * N     end offset
//   16 + 8 * N     the resource bytes
//
// Entry i's bytes are [offset_i, offset_{i+1}), the end offset standing in
// for offset_N. Offsets count from the start of the file. Ids are at most
// 2^31 - 1. A pack is refused as a whole, before any lookup, unless the
// header is complete, the version is known, the ids ascend, the offsets
// never decrease, the first one is not inside the table and the end offset
// is exactly the file size; lookups therefore never read outside the file.
// tools/pack-resources writes the same format from a JSON map.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "ui/base/resource/resource_scale_factor.h"

namespace ui {

class DataPack {
 public:
  static constexpr char kMagic[] = "KPAK";
  static constexpr uint32_t kFileFormatVersion = 1;
  static constexpr size_t kHeaderSize = 12;
  static constexpr size_t kEntrySize = 8;

  explicit DataPack(ResourceScaleFactor scale_factor);
  DataPack(const DataPack&) = delete;
  DataPack& operator=(const DataPack&) = delete;
  ~DataPack();

  // Reads and checks a pack. On failure (missing, unreadable or damaged
  // file) returns false and the pack is empty. A damaged file is logged.
  bool LoadFromPath(const base::FilePath& path);
  // Same for bytes already in memory; the pack keeps its own copy.
  bool LoadFromBuffer(std::string buffer);

  bool HasResource(int resource_id) const;
  // A view into the pack's bytes, valid as long as the pack is alive and
  // not reloaded; nullopt when the id is not in the pack.
  std::optional<std::string_view> GetStringView(int resource_id) const;
  bool GetStringPiece(int resource_id, std::string_view* data) const;

  size_t resource_count() const { return entries_.size(); }
  ResourceScaleFactor GetResourceScaleFactor() const { return scale_factor_; }

  // The bytes of a pack holding `resources`. Fails (nullopt) for a negative
  // id or when the data would not fit 32-bit offsets.
  static std::optional<std::string> Serialize(
      const std::map<int, std::string_view>& resources);
  // Serializes and writes to `path`.
  static bool WritePack(const base::FilePath& path,
                        const std::map<int, std::string_view>& resources);

 private:
  struct Entry {
    uint32_t id;
    uint32_t begin;
    uint32_t end;
  };

  // Fills `entries_` from `data_`; false (and nothing filled) when the
  // bytes break any rule of the format.
  bool ParseIndex();
  void Clear();

  const ResourceScaleFactor scale_factor_;
  std::string data_;
  std::vector<Entry> entries_;
};

}  // namespace ui

#endif  // UI_BASE_RESOURCE_DATA_PACK_H_
