/*
 * Turns the bytes of a HID report descriptor into a tree of collections with their report fields,
 * and decides from the top-level usages whether a device is refused. The parser makes one pass
 * over the items: global items change the top of a state stack, local items gather until the next
 * main item, and main items consume both. A main item opens or closes a collection or adds a field
 * to the innermost open one. The blocklist check works on the finished collections and needs no
 * parser state.
 */
#include "services/device/hid/hid_report_descriptor.h"

#include <algorithm>

namespace device {

namespace {

constexpr uint16_t kGenericDesktop = 0x01;
constexpr uint16_t kConsumer = 0x0C;

// Values that stay in force from one main item to the next until they are overwritten or a pop
// restores an earlier copy. A field takes its size, count, unit, ranges and report id from here.
struct GlobalState {
  uint16_t usage_page = 0;
  int32_t logical_minimum = 0;
  int32_t logical_maximum = 0;
  int32_t physical_minimum = 0;
  int32_t physical_maximum = 0;
  // Holds the raw low four bits, not a signed exponent: data 0x0E is stored as 14.
  uint32_t unit_exponent = 0;
  uint32_t unit = 0;
  uint32_t report_size = 0;
  uint8_t report_id = 0;
  uint32_t report_count = 0;
  // Raw data of the last minimums and maximums with their sizes, read as
  // signed or not once both are known.
  uint32_t logical_minimum_raw = 0, logical_maximum_raw = 0;
  size_t logical_minimum_size = 0, logical_maximum_size = 0;
  uint32_t physical_minimum_raw = 0, physical_maximum_raw = 0;
  size_t physical_minimum_size = 0, physical_maximum_size = 0;
};

// Values that describe just the next main item. The parser replaces the whole struct after each
// one, so a usage cannot leak into the following field.
struct LocalState {
  std::vector<uint32_t> usages;  // page in the high half
  bool has_minimum = false, has_maximum = false;
  uint32_t usage_minimum = 0, usage_maximum = 0;
  uint32_t designator_minimum = 0, designator_maximum = 0;
  bool has_strings = false;
};

// Widens a value of one or two bytes by flipping its sign bit and subtracting it: 0x81 in one byte
// becomes 0x01 - 0x80 = -127, and 0x7F becomes 0xFF - 0x80 = 127. Size 0 has to return early
// because the shift count would wrap, and four bytes already fill the result.
int32_t SignExtend(uint32_t data, size_t size) {
  if (size == 0 || size >= 4) return static_cast<int32_t>(data);
  const uint32_t sign = 1u << (size * 8 - 1);
  return static_cast<int32_t>((data ^ sign) - sign);
}

// A maximum is signed when its minimum is negative, as the HID rules read
// such pairs; otherwise both are unsigned.
void Range(uint32_t min_raw, size_t min_size, uint32_t max_raw, size_t max_size, int32_t* min,
           int32_t* max) {
  *min = SignExtend(min_raw, min_size);
  *max = *min < 0 ? SignExtend(max_raw, max_size) : static_cast<int32_t>(max_raw);
  if (*min >= 0) *min = static_cast<int32_t>(min_raw);
}

// Splits the combined form used in LocalState: 0x00090001 becomes page 0x09, usage 0x01.
mojom::HidUsageAndPagePtr UsageOf(uint32_t extended) {
  auto usage = std::make_unique<mojom::HidUsageAndPage>();
  usage->usage_page = static_cast<uint16_t>(extended >> 16);
  usage->usage = static_cast<uint16_t>(extended & 0xFFFF);
  return usage;
}

// The result points into the collection, so the caller can append to it. The default serves tag
// 0xB, the one other tag the parser passes.
std::vector<mojom::HidReportDescriptionPtr>* ReportsOf(mojom::HidCollectionInfo* collection,
                                                       uint8_t tag) {
  switch (tag) {
    case 0x8: return &collection->input_reports;
    case 0x9: return &collection->output_reports;
    default: return &collection->feature_reports;
  }
}

}  // namespace

ParsedHidReportDescriptor ParseHidReportDescriptor(const std::vector<uint8_t>& descriptor) {
  ParsedHidReportDescriptor result;
  // Starts with one zeroed state, and a pop leaves the last one in place, so stack.back() is valid
  // throughout.
  std::vector<GlobalState> stack(1);
  LocalState local;
  // The open collections, outermost first.
  std::vector<mojom::HidCollectionInfo*> open;
  size_t i = 0;
  while (i < descriptor.size()) {
    const uint8_t prefix = descriptor[i];
    // Must be tested before the short form, which would read 0xFE as an item with two data bytes.
    // FE 02 10 AA BB advances by 3 + 2 = 5. A length past the end simply ends the loop.
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (i + 1 >= descriptor.size()) break;
      i += 3 + descriptor[i + 1];
      continue;
    }
    // Size code 3 means four bytes. Prefix 0x26, for example, splits into size 2, type 1 and tag
    // 2, a logical maximum.
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // An item whose data is cut off ends the parse. Collections still open at that point are
    // already in the result and stay there.
    if (i + 1 + size > descriptor.size()) break;
    uint32_t data = 0;
    // Data is little-endian: E8 03 gives 0x03E8 = 1000.
    for (size_t b = 0; b < size; ++b) data |= static_cast<uint32_t>(descriptor[i + 1 + b]) << (8 * b);
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    i += 1 + size;
    // Taken anew for each item, because a push may move the stack's storage and a pop removes the
    // element referred to.
    GlobalState& global = stack.back();
    if (type == 1) {  // global
      switch (tag) {
        case 0x0: global.usage_page = static_cast<uint16_t>(data); break;
        case 0x1: global.logical_minimum_raw = data; global.logical_minimum_size = size; break;
        case 0x2: global.logical_maximum_raw = data; global.logical_maximum_size = size; break;
        case 0x3: global.physical_minimum_raw = data; global.physical_minimum_size = size; break;
        case 0x4: global.physical_maximum_raw = data; global.physical_maximum_size = size; break;
        case 0x5: global.unit_exponent = data & 0xF; break;
        case 0x6: global.unit = data; break;
        case 0x7: global.report_size = data; break;
        // The id is noted once in each collection open at this moment, the outer ones included. A
        // collection opened later does not inherit it in report_ids, though its fields still use
        // it.
        case 0x8: {
          result.has_report_id = true;
          global.report_id = static_cast<uint8_t>(data);
          for (mojom::HidCollectionInfo* collection : open) {
            if (std::find(collection->report_ids.begin(), collection->report_ids.end(),
                          global.report_id) == collection->report_ids.end())
              collection->report_ids.push_back(global.report_id);
          }
          break;
        }
        case 0x9: global.report_count = data; break;
        // Pushes a full copy, so changes made after it are undone by the matching pop.
        case 0xA: stack.push_back(global); break;
        case 0xB: if (stack.size() > 1) stack.pop_back(); break;
        default: break;
      }
      continue;
    }
    // A four-byte usage carries its own page. A shorter one is joined with the page in force as it
    // is read: usage 0x01 under page 0x09 becomes 0x00090001.
    auto extended = [&](uint32_t value) {
      return size == 4 ? value
                       : (static_cast<uint32_t>(global.usage_page) << 16) | (value & 0xFFFF);
    };
    if (type == 2) {  // local
      switch (tag) {
        case 0x0: local.usages.push_back(extended(data)); break;
        case 0x1: local.has_minimum = true; local.usage_minimum = extended(data); break;
        case 0x2: local.has_maximum = true; local.usage_maximum = extended(data); break;
        case 0x4: local.designator_minimum = data; break;
        case 0x5: local.designator_maximum = data; break;
        case 0x7: case 0x8: case 0x9: local.has_strings = true; break;
        default: break;
      }
      continue;
    }
    // The reserved type 3 is passed over without clearing the locals, since it is not a main item.
    if (type != 0) continue;
    if (tag == 0xA) {  // collection
      auto collection = std::make_unique<mojom::HidCollectionInfo>();
      // The first listed usage names the collection; with none listed it gets usage 0 of the
      // current page.
      const uint32_t usage = local.usages.empty()
                                 ? static_cast<uint32_t>(global.usage_page) << 16
                                 : local.usages.front();
      collection->usage = UsageOf(usage);
      collection->collection_type = data;
      // The tree owns the collection through a unique_ptr, so this pointer stays good when the
      // vectors holding those pointers grow.
      mojom::HidCollectionInfo* raw = collection.get();
      if (open.empty())
        result.collections.push_back(std::move(collection));
      else
        open.back()->children.push_back(std::move(collection));
      open.push_back(raw);
    } else if (tag == 0xC) {  // end collection
      // Closing just returns to the parent, as the collection joined the tree when it opened. A
      // surplus end item is ignored.
      if (!open.empty()) open.pop_back();
    } else if ((tag == 0x8 || tag == 0x9 || tag == 0xB) && !open.empty()) {
      // A field outside any collection does not get here; it is dropped, but its locals are still
      // cleared below.
      auto item = std::make_unique<mojom::HidReportItem>();
      // A range needs both ends. When it has them, usages listed singly are left out; with one end
      // alone, the listed usages are used and that end is discarded.
      item->is_range = local.has_minimum && local.has_maximum;
      item->has_strings = local.has_strings;
      if (item->is_range) {
        item->usage_minimum = UsageOf(local.usage_minimum);
        item->usage_maximum = UsageOf(local.usage_maximum);
      } else {
        for (uint32_t usage : local.usages) item->usages.push_back(UsageOf(usage));
        // Zero usages keep both pointers non-null for a reader that does not check is_range first.
        item->usage_minimum = UsageOf(0);
        item->usage_maximum = UsageOf(0);
      }
      item->designator_minimum = local.designator_minimum;
      item->designator_maximum = local.designator_maximum;
      // Each flag is one bit of the item's data: 0xA2 on an output item sets bits 1, 5 and 7, so
      // variable, no preferred state and volatile.
      item->is_constant = data & (1 << 0);
      item->is_variable = data & (1 << 1);
      item->is_relative = data & (1 << 2);
      item->is_wrapped = data & (1 << 3);
      item->is_non_linear = data & (1 << 4);
      item->no_preferred_state = data & (1 << 5);
      item->has_null_position = data & (1 << 6);
      // Input items have no volatile bit.
      item->is_volatile = tag != 0x8 && (data & (1 << 7));
      item->is_buffered_bytes = data & (1 << 8);
      item->report_size = global.report_size;
      item->report_count = global.report_count;
      item->unit = global.unit;
      item->unit_exponent = global.unit_exponent;
      // Ranges are resolved here because the sign of a maximum depends on its minimum, and the two
      // may arrive in either order. One-byte 0x81 and 0x7F give -127..127, while 0x00 and 0xFF
      // give 0..255, not 0..-1.
      Range(global.logical_minimum_raw, global.logical_minimum_size, global.logical_maximum_raw,
            global.logical_maximum_size, &item->logical_minimum, &item->logical_maximum);
      Range(global.physical_minimum_raw, global.physical_minimum_size, global.physical_maximum_raw,
            global.physical_maximum_size, &item->physical_minimum, &item->physical_maximum);
      // The field goes to the innermost collection and is not repeated in its parents.
      std::vector<mojom::HidReportDescriptionPtr>* reports = ReportsOf(open.back(), tag);
      mojom::HidReportDescription* report = nullptr;
      // Fields with the same id share one report within a collection, even when another id came
      // between them. Id 0 is used while none has been declared.
      for (auto& r : *reports) {
        if (r->report_id == global.report_id) report = r.get();
      }
      if (!report) {
        reports->push_back(std::make_unique<mojom::HidReportDescription>());
        report = reports->back().get();
        report->report_id = global.report_id;
      }
      report->items.push_back(std::move(item));
    }
    local = LocalState();  // locals end with every main item
  }
  return result;
}

// The whole consumer page is protected, but the generic desktop page just for the usages below, so
// a game pad (0x05) is not.
bool IsProtectedHidUsage(const mojom::HidUsageAndPage& usage) {
  if (usage.usage_page == kConsumer) return true;
  if (usage.usage_page != kGenericDesktop) return false;
  switch (usage.usage) {
    case 0x01:  // pointer
    case 0x02:  // mouse
    case 0x06:  // keyboard
    case 0x07:  // keypad
    case 0x80:  // system control
      return true;
    default:
      // 0x80 is matched above, so this adds 0x81 to 0x83.
      return usage.usage >= 0x80 && usage.usage <= 0x83;
  }
}

// A single unprotected top-level collection is enough to keep a device available, as with a
// keyboard that also has a vendor collection. The empty case is tested first because all_of is
// true for an empty range. A null collection or usage counts as unprotected, and nested
// collections are not looked at.
bool IsExcludedByHidBlocklist(const mojom::HidDeviceInfo& device) {
  if (device.collections.empty()) return false;
  return std::all_of(device.collections.begin(), device.collections.end(),
                     [](const auto& c) { return c && c->usage && IsProtectedHidUsage(*c->usage); });
}

}  // namespace device
