#include "shell/browser/file_select_helper.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The chooser's filters from a page's accept types, against the system's
// shared MIME table.
TEST(FileSelectHelperTest, AcceptTypesBecomeOneFilterAndAllFiles) {
  struct Case {
    std::vector<std::string> accept;
    std::string description;  // empty: no filters
    std::vector<std::string> must_have;
    std::vector<std::string> must_not_have;
  } cases[] = {
      // Extensions lose their dots and keep their case.
      {{".png", ".JPG"}, "Custom Files", {"png", "JPG"}, {".png"}},
      {{".txt"}, "*.txt", {"txt"}, {}},
      // A wildcard takes every extension of its kind.
      {{"image/*"}, "Image Files", {"png", "jpg", "gif"}, {"txt", "mp3"}},
      {{"audio/*"}, "Audio Files", {"mp3", "ogg"}, {"png"}},
      {{"text/csv"}, "*.csv", {"csv"}, {"txt"}},
      // A type with several extensions names itself custom.
      {{"image/jpeg"}, "Custom Files", {"jpg", "jpeg"}, {"png"}},
      // A non-ASCII entry is skipped; the others still count.
      {{"imag\xc3\xa9/png", ".md"}, "*.md", {"md"}, {"png"}},
      // Nothing usable: no filters at all.
      {{"no/such-type", "."}, "", {}, {}},
      {{}, "", {}, {}},
  };
  for (const Case& c : cases) {
    file_dialog::Filters filters = FileSelectHelper::FiltersForAcceptTypes(c.accept);
    std::string label = c.accept.empty() ? "(none)" : c.accept[0];
    if (c.description.empty()) {
      EXPECT_TRUE(filters.empty()) << label;
      continue;
    }
    ASSERT_EQ(filters.size(), 2u) << label;
    EXPECT_EQ(filters[0].name, c.description) << label;
    for (const std::string& e : c.must_have)
      EXPECT_TRUE(Has(filters[0].extensions, e)) << label << " lacks " << e;
    for (const std::string& e : c.must_not_have)
      EXPECT_FALSE(Has(filters[0].extensions, e)) << label << " has " << e;
    EXPECT_EQ(filters[1].name, "All Files");
    EXPECT_EQ(filters[1].extensions, std::vector<std::string>{"*"});
  }
}

}  // namespace
}  // namespace kestrune
