/*
 * Checks the table of embedded bundles against a fixed list of ids, looking up each id and
 * scanning its bytes.
 */
#include "shell/common/js_bundles.h"

#include <string>

#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(JsBundlesTest, EveryBundleIsEmbeddedAsOneByteText) {
  const char* kIds[] = {
      "kestrune/js2c/browser_init",   "kestrune/js2c/renderer_init",
      "kestrune/js2c/sandbox_bundle", "kestrune/js2c/isolated_bundle",
      "kestrune/js2c/worker_init",    "kestrune/js2c/node_init",
      "kestrune/js2c/utility_init",   "kestrune/js2c/run_as_node",
      "kestrune/js2c/extension_bindings",
  };
  // With every id below found, equal counts also rule out a bundle that this list lacks.
  EXPECT_EQ(kJsBundleCount, std::size(kIds));
  for (const char* id : kIds) {
    const JsBundle* bundle = FindJsBundle(id);
    ASSERT_NE(bundle, nullptr) << id;
    ASSERT_GT(bundle->length, 0u) << id;
    std::string text(bundle->source, bundle->length);
    // The unsigned type matters: as a signed char, a byte such as 0xC3 would be negative and pass
    // the comparison.
    for (unsigned char c : text)
      ASSERT_LT(c, 0x80) << id << " holds a byte outside ASCII";
  }
  EXPECT_EQ(FindJsBundle("kestrune/js2c/missing"), nullptr);
}

}  // namespace
}  // namespace kestrune
