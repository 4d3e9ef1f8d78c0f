/*
 * Describes the machine's display adapters from sysfs, without opening the devices themselves. DRM
 * card nodes are gathered first, then PCI devices are walked in sorted order, and each display
 * controller with readable ids becomes a candidate with its driver, card node and names. One
 * candidate is picked as the primary GPU and the others become secondary ones. The small readers
 * turn a missing or malformed attribute into an empty or failed result, so one bad device does not
 * stop the scan.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/time/time.h"
#include "gpu/config/gpu_info.h"

namespace gpu {

namespace {

// PCI base class 0x03: display controller (VGA, 3D, other).
constexpr uint32_t kDisplayControllerClass = 0x03;
constexpr uint32_t kVendorIntel = 0x8086;
constexpr uint32_t kVendorNvidia = 0x10de;
// sysfs attributes are tiny; a larger file is not one.
constexpr size_t kMaxAttributeSize = 4096;
// The PCI id database is a few megabytes.
constexpr size_t kMaxPciIdsSize = 16 * 1024 * 1024;

// A missing, unreadable or oversized file gives the same empty string as an empty one, so callers
// cannot tell these apart. Trimming removes the newline that ends sysfs values, which lets callers
// compare with plain text such as "1".
std::string ReadAttribute(const base::FilePath& path) {
  std::string contents;
  if (!base::ReadFileToStringWithMaxSize(path, &contents, kMaxAttributeSize))
    return std::string();
  return std::string(base::TrimWhitespaceASCII(contents, base::TRIM_ALL));
}

bool ReadHex(const base::FilePath& path, uint32_t* value) {
  std::string text = ReadAttribute(path);
  if (text.starts_with("0x") || text.starts_with("0X"))
    text = text.substr(2);
  uint64_t parsed = 0;
  // Eight hex digits fill 32 bits, so the length limit keeps the cast from dropping any:
  // "0x030200" passes, the nine digits of "0x123456789" do not. On failure *value is untouched.
  if (text.empty() || text.size() > 8 || !base::HexStringToUInt64(text, &parsed))
    return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// The names of a vendor and one of its devices from the PCI id database:
// "vvvv  Vendor" lines, each followed by "\tdddd  Device" lines.
void LookUpNames(uint32_t vendor_id,
                 uint32_t device_id,
                 std::string* vendor,
                 std::string* device) {
  static const char* const kDatabases[] = {"/usr/share/misc/pci.ids",
                                           "/usr/share/hwdata/pci.ids"};
  std::string contents;
  for (const char* database : kDatabases) {
    if (base::ReadFileToStringWithMaxSize(base::FilePath(database), &contents,
                                          kMaxPciIdsSize)) {
      break;
    }
    // A failed read can leave part of a file behind, for instance one over the size limit; it must
    // not be parsed as a database.
    contents.clear();
  }
  // Four lowercase digits with leading zeros, filled from the right: 0x2c8 gives "02c8". Only the
  // low 16 bits count.
  auto hex4 = [](uint32_t id) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, id >>= 4)
      text[i] = kHex[id & 0xf];
    return text;
  };
  const std::string vendor_key = hex4(vendor_id);
  // One leading tab: the deeper subsystem lines start with two and so do not match.
  const std::string device_key = "\t" + hex4(device_id);
  bool in_vendor = false;
  // Whitespace is kept because the leading tab tells device lines from vendor lines, and dropping
  // empty lines makes line.front() valid.
  for (std::string_view line : base::SplitStringPiece(
           contents, "\n", base::KEEP_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    if (line.front() == '#')
      continue;
    if (line.front() != '\t') {
      // The next unindented line ends the vendor's block: the device is not listed and *device
      // stays as it was.
      if (in_vendor)
        return;
      if (line.starts_with(vendor_key) && line.size() > 6 && line[4] == ' ') {
        in_vendor = true;
        *vendor = std::string(base::TrimWhitespaceASCII(line.substr(4),
                                                        base::TRIM_ALL));
      }
      continue;
    }
    if (in_vendor && line.starts_with(device_key) && line.size() > 7 &&
        line[5] == ' ') {
      *device = std::string(
          base::TrimWhitespaceASCII(line.substr(5), base::TRIM_ALL));
      return;
    }
  }
}

struct Candidate {
  GPUInfo::GPUDevice device;
  bool boot_vga = false;
};

}  // namespace

bool CollectBasicGraphicsInfo(const base::FilePath& sysfs_root,
                              GPUInfo* gpu_info) {
  const base::TimeTicks start = base::TimeTicks::Now();

  // DRM card nodes by the PCI device they drive.
  std::vector<std::pair<base::FilePath, base::FilePath>> cards;
  // sysfs lists devices as links to directories; they are followed (the
  // listing is not recursive).
  base::FileEnumerator drm(sysfs_root.Append("class/drm"), false,
                           base::FileEnumerator::DIRECTORIES);
  for (base::FilePath card = drm.Next(); !card.empty(); card = drm.Next()) {
    const std::string name = card.BaseName().value();
    // "card0", not "card0-HDMI-A-1" (a connector) nor "renderD128".
    if (!name.starts_with("card") ||
        !std::all_of(name.begin() + 4, name.end(),
                     [](char c) { return base::IsAsciiDigit(c); }) ||
        name.size() == 4) {
      continue;
    }
    // Resolves the link to the real device directory, the form the PCI paths are brought to below.
    // A link that does not resolve gives an empty path and the card is dropped.
    base::FilePath device = base::MakeAbsoluteFilePath(card.Append("device"));
    if (!device.empty())
      cards.emplace_back(device, base::FilePath("/dev/dri").Append(name));
  }
  std::sort(cards.begin(), cards.end());

  std::vector<Candidate> candidates;
  base::FileEnumerator pci(sysfs_root.Append("bus/pci/devices"), false,
                           base::FileEnumerator::DIRECTORIES);
  std::vector<base::FilePath> devices;
  for (base::FilePath path = pci.Next(); !path.empty(); path = pci.Next())
    devices.push_back(path);
  // The bus's own order, whatever the directory's.
  std::sort(devices.begin(), devices.end());
  for (const base::FilePath& path : devices) {
    uint32_t pci_class = 0;
    if (!ReadHex(path.Append("class"), &pci_class) ||
        (pci_class >> 16) != kDisplayControllerClass) {
      continue;
    }
    Candidate candidate;
    GPUInfo::GPUDevice& device = candidate.device;
    if (!ReadHex(path.Append("vendor"), &device.vendor_id) ||
        !ReadHex(path.Append("device"), &device.device_id)) {
      continue;
    }
    device.pci_address = path.BaseName().value();
    base::FilePath driver;
    // Only the last part of the link's target matters: .../drivers/i915 gives "i915". Without a
    // bound driver both fields keep their defaults.
    if (base::ReadSymbolicLink(path.Append("driver"), &driver)) {
      device.driver_vendor = driver.BaseName().value();
      device.driver_version = ReadAttribute(
          sysfs_root.Append("module").Append(device.driver_vendor).Append(
              "version"));
    }
    candidate.boot_vga = ReadAttribute(path.Append("boot_vga")) == "1";
    const base::FilePath resolved = base::MakeAbsoluteFilePath(path);
    for (const auto& [card_device, node] : cards) {
      // Cards were kept only with a non-empty path, so a device that failed to resolve matches
      // none. With several nodes on one device the first in sort order wins.
      if (card_device == resolved) {
        device.drm_card = node;
        break;
      }
    }
    LookUpNames(device.vendor_id, device.device_id, &device.vendor_string,
                &device.device_string);
    candidates.push_back(std::move(candidate));
  }

  *gpu_info = GPUInfo();
  if (!candidates.empty()) {
    // The display runs on the boot VGA device; without one, on the first
    // that drives a DRM card.
    auto primary = std::find_if(candidates.begin(), candidates.end(),
                                [](const Candidate& c) { return c.boot_vga; });
    if (primary == candidates.end()) {
      primary = std::find_if(
          candidates.begin(), candidates.end(),
          [](const Candidate& c) { return !c.device.drm_card.empty(); });
    }
    // Neither rule matched, so the first in bus order is taken. The list is not empty here, so
    // primary can be dereferenced.
    if (primary == candidates.end())
      primary = candidates.begin();
    // Set before the copy below, so that gpu_info->gpu carries the flag.
    primary->device.active = true;
    gpu_info->gpu = primary->device;
    bool has_intel = primary->device.vendor_id == kVendorIntel;
    bool has_nvidia = primary->device.vendor_id == kVendorNvidia;
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
      if (it == primary)
        continue;
      has_intel |= it->device.vendor_id == kVendorIntel;
      has_nvidia |= it->device.vendor_id == kVendorNvidia;
      gpu_info->secondary_gpus.push_back(it->device);
    }
    gpu_info->optimus = has_intel && has_nvidia;
  }
  gpu_info->initialization_time = base::TimeTicks::Now() - start;
  return !candidates.empty();
}

bool CollectBasicGraphicsInfo(GPUInfo* gpu_info) {
  return CollectBasicGraphicsInfo(base::FilePath("/sys"), gpu_info);
}

}  // namespace gpu
