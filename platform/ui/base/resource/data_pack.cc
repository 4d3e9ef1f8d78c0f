/*
 * Loads, checks, searches and writes packs of numbered byte blobs. Both loaders drop the previous
 * pack, take the whole content into one string and let ParseIndex build a sorted entry table,
 * which is kept only if every check passes. Lookups search that table and return views into the
 * string, so a reload or a failed load invalidates earlier views. Writing computes all sizes
 * first, then emits the table and the bytes in the same id order.
 */
#include "ui/base/resource/data_pack.h"

#include <string.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "base/files/file_util.h"
#include "base/logging.h"

namespace ui {

namespace {

constexpr size_t kMagicSize = 4;
// Ids are looked up as int, so a larger stored id could not be asked for.
constexpr uint32_t kMaxResourceId =
    static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
// Offsets are 32-bit, so no valid pack is larger than this.
constexpr size_t kMaxPackSize = std::numeric_limits<uint32_t>::max();

// Assembling single bytes makes the result independent of alignment and host byte order; unsigned
// char prevents sign extension. The caller must have checked that four bytes exist at the offset.
uint32_t ReadUint32(std::string_view data, size_t offset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  return static_cast<uint32_t>(bytes[offset]) |
         static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void AppendUint32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out->push_back(static_cast<char>((value >> shift) & 0xff));
}

}  // namespace

DataPack::DataPack(ResourceScaleFactor scale_factor)
    : scale_factor_(scale_factor) {}

DataPack::~DataPack() = default;

bool DataPack::LoadFromPath(const base::FilePath& path) {
  Clear();
  std::string contents;
  if (!base::ReadFileToStringWithMaxSize(path, &contents, kMaxPackSize)) {
    // Missing packs are common (optional locales); only the caller knows
    // whether that matters.
    VLOG(1) << "Cannot read resource pack " << path;
    return false;
  }
  data_ = std::move(contents);
  if (!ParseIndex()) {
    LOG(ERROR) << "Damaged resource pack refused: " << path;
    // ParseIndex leaves the refused bytes in data_, so they are dropped here.
    Clear();
    return false;
  }
  return true;
}

bool DataPack::LoadFromBuffer(std::string buffer) {
  Clear();
  data_ = std::move(buffer);
  if (!ParseIndex()) {
    LOG(ERROR) << "Damaged resource pack refused (in-memory buffer)";
    Clear();
    return false;
  }
  return true;
}

bool DataPack::ParseIndex() {
  const std::string_view data(data_);
  // The size test has to come first: it keeps the memcmp and the header reads below inside the
  // data.
  if (data.size() < kHeaderSize || data.size() > kMaxPackSize ||
      memcmp(data.data(), kMagic, kMagicSize) != 0) {
    return false;
  }
  if (ReadUint32(data, 4) != kFileFormatVersion)
    return false;
  // One entry gives a table end of 12 + 8 + 4 = 24, the lowest offset a resource may then have.
  const uint64_t count = ReadUint32(data, 8);
  // The table plus the end offset must fit before anything else is read;
  // 64-bit arithmetic keeps a huge count from wrapping around.
  const uint64_t table_end = kHeaderSize + count * kEntrySize + 4;
  if (table_end > data.size())
    return false;
  // Trailing or missing bytes both mean the file is not what was written.
  if (ReadUint32(data, static_cast<size_t>(table_end) - 4) != data.size())
    return false;

  std::vector<Entry> entries;
  // The count is bounded by now, since that many entries fit in the data, so a forged count cannot
  // ask for a huge reservation.
  entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const size_t at = kHeaderSize + static_cast<size_t>(i) * kEntrySize;
    const uint32_t id = ReadUint32(data, at);
    const uint32_t begin = ReadUint32(data, at + 4);
    // Strict ascent also rejects duplicates and gives the order that the binary search in
    // GetStringView depends on.
    if (id > kMaxResourceId || (!entries.empty() && id <= entries.back().id))
      return false;
    // An offset equal to the size is allowed: a last resource that is empty begins there.
    if (begin < table_end || begin > data.size())
      return false;
    // Equal offsets pass and make the earlier entry empty.
    if (!entries.empty() && begin < entries.back().begin)
      return false;
    entries.push_back({id, begin, 0});
  }
  // Each entry ends where the next begins; the last at the end offset.
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].end = i + 1 < entries.size()
                         ? entries[i + 1].begin
                         : static_cast<uint32_t>(data.size());
  }
  entries_ = std::move(entries);
  return true;
}

void DataPack::Clear() {
  data_.clear();
  entries_.clear();
}

bool DataPack::HasResource(int resource_id) const {
  return GetStringView(resource_id).has_value();
}

std::optional<std::string_view> DataPack::GetStringView(int resource_id) const {
  if (resource_id < 0)
    return std::nullopt;
  const uint32_t id = static_cast<uint32_t>(resource_id);
  auto it = std::lower_bound(
      entries_.begin(), entries_.end(), id,
      [](const Entry& entry, uint32_t value) { return entry.id < value; });
  // The search yields the first id not below the wanted one, which may be a larger id, so equality
  // is tested too.
  if (it == entries_.end() || it->id != id)
    return std::nullopt;
  // ParseIndex ensured begin <= end <= size, so the length cannot wrap around.
  return std::string_view(data_).substr(it->begin, it->end - it->begin);
}

bool DataPack::GetStringPiece(int resource_id, std::string_view* data) const {
  std::optional<std::string_view> view = GetStringView(resource_id);
  // On failure the caller's view keeps its old value.
  if (!view)
    return false;
  *data = *view;
  return true;
}

// static
std::optional<std::string> DataPack::Serialize(
    const std::map<int, std::string_view>& resources) {
  const uint64_t table_end =
      kHeaderSize + uint64_t{resources.size()} * kEntrySize + 4;
  uint64_t total = table_end;
  // The map iterates in ascending order without duplicates, which is the order the format demands.
  for (const auto& [id, data] : resources) {
    if (id < 0)
      return std::nullopt;
    total += data.size();
  }
  if (total > kMaxPackSize)
    return std::nullopt;

  std::string out;
  out.reserve(static_cast<size_t>(total));
  out.append(kMagic, kMagicSize);
  AppendUint32(&out, kFileFormatVersion);
  AppendUint32(&out, static_cast<uint32_t>(resources.size()));
  // Two resources of 3 and 2 bytes have a table end of 32, so they get offsets 32 and 35 and the
  // end offset is 37.
  uint64_t offset = table_end;
  for (const auto& [id, data] : resources) {
    AppendUint32(&out, static_cast<uint32_t>(id));
    AppendUint32(&out, static_cast<uint32_t>(offset));
    offset += data.size();
  }
  AppendUint32(&out, static_cast<uint32_t>(offset));
  for (const auto& [id, data] : resources)
    out.append(data);
  return out;
}

// static
bool DataPack::WritePack(const base::FilePath& path,
                         const std::map<int, std::string_view>& resources) {
  std::optional<std::string> bytes = Serialize(resources);
  // When serializing fails, nothing is written and a file already at the path stays as it was.
  return bytes && base::WriteFile(path, *bytes);
}

}  // namespace ui
