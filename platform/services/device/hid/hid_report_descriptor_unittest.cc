/*
 * Feeds hand-written descriptor bytes to the parser and compares the resulting trees with expected
 * values. The first test runs a table of descriptors, checks their top-level collections and
 * passes these on to the blocklist check. The second takes one descriptor with nesting and all
 * three kinds of report, and flattens each field into a row of numbers so that whole reports
 * compare at once.
 */
#include "services/device/hid/hid_report_descriptor.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace device {
namespace {

// What a top-level collection should come out as; nested ones are left out of the table.
struct Collection {
  uint16_t usage_page;
  uint16_t usage;
  std::vector<uint8_t> report_ids;
};

// Descriptors of real kinds of device: what pages are offered and what
// the blocklist refuses both follow from their top-level collections.
TEST(HidReportDescriptorTest, TopLevelCollections) {
  // One descriptor with its expected outcome. The excluded flag is for the device as a whole, not
  // for a single collection.
  struct Case {
    const char* what;
    std::vector<uint8_t> descriptor;
    std::vector<Collection> collections;
    bool has_report_id;
    bool excluded;
  };
  // Some rows turn on a few bytes. In the mouse, 09 01 A1 00 opens a nested collection, so it is
  // not listed. The ids 5, 6, 5 are kept as {5, 6}. In the push and pop row, B4 brings back page
  // 0x01 for the later usage 0x05, while 0B 01 00 00 FF brings its own page 0xFF00. In the cut
  // row, 06 announces two bytes and has one.
  const Case cases[] = {
      {"boot mouse, a physical collection nested in the application one",
       {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
        0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
        0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,
        0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0},
       {{0x01, 0x02, {}}},
       false,
       true},
      {"security key",
       {0x06, 0xD0, 0xF1, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x20, 0x15, 0x00, 0x26, 0xFF, 0x00,
        0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x09, 0x21, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
        0x08, 0x95, 0x40, 0x91, 0x02, 0xC0},
       {{0xF1D0, 0x01, {}}},
       false,
       false},
      {"keyboard and media keys behind report ids",
       {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
        0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85,
        0x02, 0x09, 0xE9, 0x09, 0xEA, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02, 0xC0},
       {{0x01, 0x06, {1}}, {0x0C, 0x01, {2}}},
       true,
       true},
      {"keyboard with a vendor collection",
       {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
        0x85, 0x05, 0x85, 0x06, 0x85, 0x05, 0xC0},
       {{0x01, 0x06, {}}, {0xFF00, 0x01, {5, 6}}},
       true,
       false},
      {"usage with its page in its own four bytes, page pushed and popped",
       {0x05, 0x01, 0xA4, 0x05, 0x0C, 0xB4, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0xC0,
        0x09, 0x05, 0xA1, 0x01, 0xC0},
       {{0xFF00, 0x01, {}}, {0x01, 0x05, {}}},
       false,
       false},
      {"a long item is skipped",
       {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0},
       {{0x01, 0x04, {}}},
       false,
       false},
      {"cut inside an item: the complete collection before it stays",
       {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0, 0x06, 0xD0},
       {{0x01, 0x04, {}}},
       false,
       false},
      {"empty", {}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedHidReportDescriptor parsed = ParseHidReportDescriptor(c.descriptor);
    // Stops the test on a wrong count, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(c.collections.size(), parsed.collections.size());
    for (size_t i = 0; i < c.collections.size(); ++i) {
      EXPECT_EQ(c.collections[i].usage_page, parsed.collections[i]->usage->usage_page);
      EXPECT_EQ(c.collections[i].usage, parsed.collections[i]->usage->usage);
      EXPECT_EQ(c.collections[i].report_ids, parsed.collections[i]->report_ids);
    }
    EXPECT_EQ(c.has_report_id, parsed.has_report_id);
    mojom::HidDeviceInfo device;
    // Moves the collections out of the parse result, so this has to follow the checks that read
    // them.
    device.collections = std::move(parsed.collections);
    EXPECT_EQ(c.excluded, IsExcludedByHidBlocklist(device));
  }
}

// A game pad: its pointer's axes in a nested collection, buttons and
// padding, an indicator to set and a vendor feature, each field with what
// the descriptor says of it.
TEST(HidReportDescriptorTest, NestedCollectionsAndTheirReportItems) {
  // Global values carry over from field to field. That is why the buttons reset physical range,
  // unit and exponent to zero, which would otherwise keep the pointer's 0..1000, 0x11 and 0x0E.
  // The indicator and the vendor feature rely on the same rule for the values they do not set.
  const std::vector<uint8_t> descriptor = {
      0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01,              // game pad, report 1
      0x09, 0x01, 0xA1, 0x00,                                      //   pointer (physical)
      0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,              //     x, y: -127..127
      0x35, 0x00, 0x46, 0xE8, 0x03, 0x65, 0x11, 0x55, 0x0E,        //     0..1000 cm^-2
      0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0,                    //     2 x 8 bits
      0x05, 0x09, 0x19, 0x01, 0x29, 0x04, 0x15, 0x00, 0x25, 0x01,  //   buttons 1-4
      0x35, 0x00, 0x45, 0x00, 0x65, 0x00, 0x55, 0x00,
      0x75, 0x01, 0x95, 0x04, 0x81, 0x02, 0x81, 0x03,              //   and 4 bits padding
      0x05, 0x08, 0x09, 0x4B, 0x95, 0x01, 0x91, 0xA2,              //   an indicator
      0x06, 0x00, 0xFF, 0x09, 0x01, 0x26, 0xFF, 0x00, 0x75, 0x08,  //   a vendor feature
      0x95, 0x02, 0xB1, 0x02, 0xC0};
  ParsedHidReportDescriptor parsed = ParseHidReportDescriptor(descriptor);
  ASSERT_EQ(1u, parsed.collections.size());
  const mojom::HidCollectionInfo& pad = *parsed.collections[0];
  // Comparing the three numbers as one vector shows them all when one is wrong.
  EXPECT_EQ(std::vector<uint32_t>({0x01, 0x05, 1}),
            std::vector<uint32_t>({pad.usage->usage_page, pad.usage->usage, pad.collection_type}));
  EXPECT_EQ(std::vector<uint8_t>({1}), pad.report_ids);
  // The pointer collection hangs under the pad and is not a second top-level entry.
  ASSERT_EQ(1u, pad.children.size());
  const mojom::HidCollectionInfo& pointer = *pad.children[0];
  EXPECT_EQ(std::vector<uint32_t>({0x01, 0x01, 0}),
            std::vector<uint32_t>({pointer.usage->usage_page, pointer.usage->usage,
                                   pointer.collection_type}));
  // Its report id was declared before it opened.
  EXPECT_TRUE(pointer.report_ids.empty());
  EXPECT_TRUE(pointer.children.empty());

  // [report id, is range, usages (or minimum and maximum), size, count,
  //  logical, physical, unit, exponent, constant, variable, volatile,
  //  no preferred state]
  using Item = std::vector<int64_t>;
  // Builds one row per field, report by report. The row length varies with the usages: two fixed
  // columns, then the usages or the two ends of a range, then twelve more, so the x and y field
  // has 16 numbers and the padding 14.
  auto items = [](const std::vector<mojom::HidReportDescriptionPtr>& reports) {
    std::vector<Item> all;
    for (const auto& report : reports) {
      for (const auto& item : report->items) {
        Item row = {report->report_id, item->is_range};
        // Widened before the shift so that page 0xFF00 gives the positive value 0xFF000001, which
        // a 32-bit int cannot hold.
        auto extended = [](const auto& u) { return static_cast<int64_t>(u->usage_page) << 16 | u->usage; };
        if (item->is_range) {
          row.push_back(extended(item->usage_minimum));
          row.push_back(extended(item->usage_maximum));
        }
        for (const auto& u : item->usages) row.push_back(extended(u));
        row.insert(row.end(), {item->report_size, item->report_count, item->logical_minimum,
                               item->logical_maximum, item->physical_minimum,
                               item->physical_maximum, item->unit, item->unit_exponent,
                               item->is_constant, item->is_variable, item->is_volatile,
                               item->no_preferred_state});
        all.push_back(row);
      }
    }
    return all;
  };
  // One field covers both axes: the usages 0x30 and 0x31 are listed singly, so it is no range, and
  // the count is 2. Minimum 0x81 is read as -127, and 46 E8 03 as 1000.
  EXPECT_EQ(std::vector<Item>({{1, 0, 0x10030, 0x10031, 8, 2, -127, 127, 0, 1000, 0x11, 0xE, 0, 1, 0, 0}}),
            items(pointer.input_reports));
  // The padding comes right after the buttons with no usages of its own. The buttons' range ended
  // with their main item, while size 1, count 4 and logical 0..1 remained. Its flags 0x03 make it
  // constant and variable.
  EXPECT_EQ(std::vector<Item>({{1, 1, 0x90001, 0x90004, 1, 4, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
                               {1, 0, 1, 4, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0}}),
            items(pad.input_reports));
  // Size 1 and logical 0..1 are left from the buttons; 95 01 lowers the count to 1. Flags 0xA2 set
  // variable, no preferred state and volatile, the last being possible because this is an output
  // item.
  EXPECT_EQ(std::vector<Item>({{1, 0, 0x8004B, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1}}),
            items(pad.output_reports));
  // The maximum is sent as FF 00 and gives 255, with the minimum 0 still in force from the
  // buttons.
  EXPECT_EQ(std::vector<Item>({{1, 0, 0xFF000001, 8, 2, 0, 255, 0, 0, 0, 0, 0, 1, 0, 0}}),
            items(pad.feature_reports));
}

}  // namespace
}  // namespace device
