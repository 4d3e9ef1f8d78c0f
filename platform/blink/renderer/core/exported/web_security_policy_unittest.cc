/*
 * Checks that the scheme lists of WebSecurityPolicy do not leak into each other. A table pairs
 * each registering method with its query, and the test registers one scheme through one pair at a
 * time, then asks every pair about it. The lists are shared by the whole process, so they are
 * emptied before each round and at the end.
 */
#include "blink/public/web/web_security_policy.h"

#include <string_view>

#include "gtest/gtest.h"

namespace blink {
namespace {

struct SchemeListCase {
  void (*add)(std::string_view);
  bool (*has)(std::string_view);
};

// Each list answers for its own schemes only, whatever their case.
TEST(WebSecurityPolicyTest, ListsAreSeparateAndIgnoreCase) {
  const SchemeListCase lists[] = {
      {&WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI,
       &WebSecurityPolicy::ShouldURLSchemeSupportFetchAPI},
      {&WebSecurityPolicy::RegisterURLSchemeAsAllowingServiceWorkers,
       &WebSecurityPolicy::ShouldURLSchemeAllowServiceWorkers},
      {&WebSecurityPolicy::RegisterURLSchemeAsFirstPartyWhenTopLevel,
       &WebSecurityPolicy::ShouldTreatURLSchemeAsFirstPartyWhenTopLevel},
      {&WebSecurityPolicy::RegisterURLSchemeAsBypassingContentSecurityPolicy,
       &WebSecurityPolicy::ShouldURLSchemeBypassContentSecurityPolicy},
      {&WebSecurityPolicy::RegisterURLSchemeAsCodeCacheWithHashing,
       &WebSecurityPolicy::ShouldURLSchemeUseCodeCacheWithHashing},
      {&WebSecurityPolicy::RegisterURLSchemeAsStreamingMedia,
       &WebSecurityPolicy::ShouldURLSchemeStreamMedia},
  };
  for (size_t added = 0; added < std::size(lists); ++added) {
    SCOPED_TRACE(added);
    // Without this, the scheme added in the round before would still be found, and the asked ==
    // added test would fail.
    WebSecurityPolicy::ResetForTesting();
    lists[added].add("App");
    // Must leave no entry; the query with an empty scheme below expects false even from the list
    // just added to.
    lists[added].add("");
    for (size_t asked = 0; asked < std::size(lists); ++asked) {
      EXPECT_EQ(asked == added, lists[asked].has("app")) << asked;
      EXPECT_EQ(asked == added, lists[asked].has("APP")) << asked;
      EXPECT_FALSE(lists[asked].has("")) << asked;
    }
  }
  // Clears the last round's scheme, so tests that run later in this process do not see it.
  WebSecurityPolicy::ResetForTesting();
}

}  // namespace
}  // namespace blink
