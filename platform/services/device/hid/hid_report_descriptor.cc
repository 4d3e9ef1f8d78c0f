#include "services/device/hid/hid_report_descriptor.h"

#include <algorithm>

namespace device {

namespace {

constexpr uint16_t kGenericDesktop = 0x01;
constexpr uint16_t kConsumer = 0x0C;

struct GlobalState {
  uint16_t usage_page = 0;
};

}  // namespace

ParsedHidReportDescriptor ParseHidReportDescriptor(const std::vector<uint8_t>& descriptor) {
  ParsedHidReportDescriptor result;
  std::vector<GlobalState> stack(1);
  std::vector<uint32_t> usages;  // local usages, page in the high half when given
  int depth = 0;
  mojom::HidCollectionInfo* current = nullptr;
  size_t i = 0;
  while (i < descriptor.size()) {
    const uint8_t prefix = descriptor[i];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data
      if (i + 1 >= descriptor.size()) break;
      i += 3 + descriptor[i + 1];
      continue;
    }
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (i + 1 + size > descriptor.size()) break;
    uint32_t data = 0;
    for (size_t b = 0; b < size; ++b) data |= static_cast<uint32_t>(descriptor[i + 1 + b]) << (8 * b);
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    i += 1 + size;
    if (type == 1) {  // global
      if (tag == 0x0) {
        stack.back().usage_page = static_cast<uint16_t>(data);
      } else if (tag == 0x8) {
        result.has_report_id = true;
        if (current && std::find(current->report_ids.begin(), current->report_ids.end(),
                                 static_cast<uint8_t>(data)) == current->report_ids.end())
          current->report_ids.push_back(static_cast<uint8_t>(data));
      } else if (tag == 0xA) {
        stack.push_back(stack.back());
      } else if (tag == 0xB && stack.size() > 1) {
        stack.pop_back();
      }
      continue;
    }
    if (type == 2) {  // local
      if (tag == 0x0)
        usages.push_back(size == 4 ? data
                                   : (static_cast<uint32_t>(stack.back().usage_page) << 16) |
                                         (data & 0xFFFF));
      continue;
    }
    if (type != 0) continue;
    if (tag == 0xA) {  // collection
      if (depth == 0) {
        auto collection = std::make_unique<mojom::HidCollectionInfo>();
        collection->usage = std::make_unique<mojom::HidUsageAndPage>();
        const uint32_t usage = usages.empty()
                                   ? static_cast<uint32_t>(stack.back().usage_page) << 16
                                   : usages.front();
        collection->usage->usage_page = static_cast<uint16_t>(usage >> 16);
        collection->usage->usage = static_cast<uint16_t>(usage & 0xFFFF);
        result.collections.push_back(std::move(collection));
        current = result.collections.back().get();
      }
      ++depth;
    } else if (tag == 0xC) {  // end collection
      if (depth > 0 && --depth == 0) current = nullptr;
    }
    usages.clear();  // locals end with every main item
  }
  return result;
}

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
      return usage.usage >= 0x80 && usage.usage <= 0x83;
  }
}

bool IsExcludedByHidBlocklist(const mojom::HidDeviceInfo& device) {
  if (device.collections.empty()) return false;
  return std::all_of(device.collections.begin(), device.collections.end(),
                     [](const auto& c) { return c && c->usage && IsProtectedHidUsage(*c->usage); });
}

}  // namespace device
