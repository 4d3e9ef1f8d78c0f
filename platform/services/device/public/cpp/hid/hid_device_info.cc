/*
 * Deep-copies HID device descriptions, building each nested object anew so that the copy can
 * outlive or differ from its source. A device walks its top-level collections, a collection copies
 * its three report lists and recurses into its children, and a report copies its items with their
 * usages. Null elements are treated in two ways: some are dropped, others are replaced by a
 * default-built object, so list lengths and nullness can differ from the source.
 */
#include "services/device/public/cpp/hid/hid_device_info.h"

namespace device {

namespace {

// Never returns null: a null `usage` comes back as a default-built object, so a reader of the copy
// cannot tell an absent usage from a default one.
mojom::HidUsageAndPagePtr CloneUsage(const mojom::HidUsageAndPagePtr& usage) {
  auto copy = std::make_unique<mojom::HidUsageAndPage>();
  if (usage) {
    copy->usage = usage->usage;
    copy->usage_page = usage->usage_page;
  }
  return copy;
}

// Null reports and null items are left out, so {A, null, B} is copied as {A, B} and an index into
// the source need not fit the copy.
std::vector<mojom::HidReportDescriptionPtr> CloneReports(
    const std::vector<mojom::HidReportDescriptionPtr>& reports) {
  std::vector<mojom::HidReportDescriptionPtr> copies;
  for (const auto& report : reports) {
    if (!report) continue;
    auto r = std::make_unique<mojom::HidReportDescription>();
    r->report_id = report->report_id;
    for (const auto& item : report->items) {
      if (!item) continue;
      auto i = std::make_unique<mojom::HidReportItem>();
      i->is_range = item->is_range;
      i->has_strings = item->has_strings;
      // A null usage keeps its place as a default object, unlike a null item, so count and order
      // stay the same.
      for (const auto& usage : item->usages) i->usages.push_back(CloneUsage(usage));
      i->usage_minimum = CloneUsage(item->usage_minimum);
      i->usage_maximum = CloneUsage(item->usage_maximum);
      i->designator_minimum = item->designator_minimum;
      i->designator_maximum = item->designator_maximum;
      i->is_constant = item->is_constant;
      i->is_variable = item->is_variable;
      i->is_relative = item->is_relative;
      i->is_wrapped = item->is_wrapped;
      i->is_non_linear = item->is_non_linear;
      i->no_preferred_state = item->no_preferred_state;
      i->has_null_position = item->has_null_position;
      i->is_volatile = item->is_volatile;
      i->is_buffered_bytes = item->is_buffered_bytes;
      i->report_size = item->report_size;
      i->report_count = item->report_count;
      i->unit = item->unit;
      i->unit_exponent = item->unit_exponent;
      i->logical_minimum = item->logical_minimum;
      i->logical_maximum = item->logical_maximum;
      i->physical_minimum = item->physical_minimum;
      i->physical_maximum = item->physical_maximum;
      r->items.push_back(std::move(i));
    }
    copies.push_back(std::move(r));
  }
  return copies;
}

}  // namespace

// Recurses once per level of nesting, so stack use grows with the depth of the collection tree.
mojom::HidCollectionInfoPtr CloneHidCollectionInfo(const mojom::HidCollectionInfo& collection) {
  auto c = std::make_unique<mojom::HidCollectionInfo>();
  c->usage = CloneUsage(collection.usage);
  c->report_ids = collection.report_ids;
  c->collection_type = collection.collection_type;
  c->input_reports = CloneReports(collection.input_reports);
  c->output_reports = CloneReports(collection.output_reports);
  c->feature_reports = CloneReports(collection.feature_reports);
  for (const auto& child : collection.children) {
    if (child) c->children.push_back(CloneHidCollectionInfo(*child));
  }
  return c;
}

mojom::HidDeviceInfoPtr CloneHidDeviceInfo(const mojom::HidDeviceInfo& device) {
  auto copy = std::make_unique<mojom::HidDeviceInfo>();
  copy->guid = device.guid;
  copy->physical_device_id = device.physical_device_id;
  copy->vendor_id = device.vendor_id;
  copy->product_id = device.product_id;
  copy->product_name = device.product_name;
  copy->serial_number = device.serial_number;
  for (const auto& collection : device.collections) {
    // A null top-level collection becomes an empty one instead of being dropped, so `collections`
    // keeps the source's length and indices; null children further down do not.
    copy->collections.push_back(collection ? CloneHidCollectionInfo(*collection)
                                           : CloneHidCollectionInfo(mojom::HidCollectionInfo()));
  }
  copy->has_report_id = device.has_report_id;
  copy->report_descriptor = device.report_descriptor;
  copy->device_node = device.device_node;
  copy->is_excluded_by_blocklist = device.is_excluded_by_blocklist;
  return copy;
}

}  // namespace device
