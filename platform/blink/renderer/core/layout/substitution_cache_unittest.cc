#include "blink/renderer/core/layout/substitution_cache.h"

#include <map>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/property_names.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using Values = std::map<std::string, std::string>;

CustomPropertyLookup LookupOf(const Values& values) {
  return [&values](const std::string& name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

// Each block, under environments that come and go again in turn, gives
// what substituting it afresh gives: a result is never taken for values
// it was not made with, whichever lookup or fallback they reach.
TEST(SubstitutionCacheTest, GivesWhatSubstitutingAfreshGives) {
  const char* const blocks[] = {
      "color: var(--accent)",
      "background: linear-gradient(90deg, var(--accent) var(--p), #eee var(--p))",
      // The fallback is read only when the first has no value.
      "color: var(--missing, var(--accent)); margin: var(--gap, 3px)",
      "--local: var(--accent); border-color: var(--local)",
      "padding: calc(var(--gap) * 2); color: hsl(var(--hue) 50% 50%)",
  };
  struct Environment {
    Values inherited;
    Values cascaded;
  };
  const Environment environments[] = {
      {{{"--accent", "#3b82f6"}, {"--p", "10%"}, {"--gap", "4px"}}, {}},
      {{{"--accent", "#10b981"}, {"--p", "10%"}, {"--gap", "4px"}}, {}},
      {{{"--accent", "#10b981"}, {"--p", "55%"}}, {{"--hue", "120"}}},
      // The rules' own value wins over the inherited one.
      {{{"--accent", "#3b82f6"}, {"--p", "10%"}, {"--gap", "4px"}},
       {{"--accent", "red"}}},
      {{{"--missing", "blue"}, {"--accent", "#3b82f6"}, {"--gap", "1px"}}, {}},
      {{}, {}},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Environment& env : environments) {
      for (const char* block : blocks) {
        for (bool with_cascade : {true, false}) {
          SCOPED_TRACE(std::string(block) + (with_cascade ? " cascaded" : ""));
          CustomPropertyLookup lookup = LookupOf(env.inherited);
          CustomPropertyLookup cascaded;
          if (with_cascade) cascaded = LookupOf(env.cascaded);
          const std::string expected =
              SubstituteCustomProperties(block, lookup, cascaded);
          SubstitutionCache::Result got =
              SubstitutionCache::Substitute(block, "https://a.test/", lookup,
                                            cascaded);
          ASSERT_TRUE(got.text);
          EXPECT_EQ(expected, *got.text);
          ASSERT_TRUE(got.parsed);
          litehtml::style fresh;
          fresh.add(expected.c_str(), "https://a.test/", nullptr);
          for (const char* property :
               {"color", "border-top-color", "margin-left", "padding-top",
                "background-image", "--local"}) {
            const char* a = fresh.get_property(property);
            const char* b = got.parsed->get_property(property);
            EXPECT_EQ(a ? std::string(a) : "<none>", b ? std::string(b) : "<none>")
                << property;
          }
        }
      }
    }
  }
}

TEST(SubstitutionCacheTest, NotesWhatTheBlockReads) {
  Values values{{"--accent", "red"}, {"--gap", "2px"}};
  CustomPropertyLookup lookup = LookupOf(values);
  SubstitutionCache::Result got = SubstitutionCache::Substitute(
      "color: var(--accent); margin: var(--gap)", "", lookup, nullptr);
  const std::vector<uint32_t> accent{InternPropertyName("--accent")};
  const std::vector<uint32_t> gap{InternPropertyName("--gap")};
  const std::vector<uint32_t> other{InternPropertyName("--other")};
  EXPECT_EQ(VarDependencies::Reads::kPaint, got.dependencies->Of(accent));
  EXPECT_EQ(VarDependencies::Reads::kLayout, got.dependencies->Of(gap));
  EXPECT_EQ(VarDependencies::Reads::kNone, got.dependencies->Of(other));
  // The same block again, found: the same answer.
  got = SubstitutionCache::Substitute(
      "color: var(--accent); margin: var(--gap)", "", lookup, nullptr);
  EXPECT_EQ(VarDependencies::Reads::kLayout, got.dependencies->Of(gap));
  EXPECT_EQ("color:red;margin:2px", *got.text);
}

// Values that differ for every element fill the cache past its bound:
// it starts again and stays right.
TEST(SubstitutionCacheTest, StaysRightPastItsBound) {
  Values values;
  CustomPropertyLookup lookup = LookupOf(values);
  for (int i = 0; i < 10000; ++i) {
    values["--p"] = std::to_string(i) + "px";
    SubstitutionCache::Result got =
        SubstitutionCache::Substitute("width: var(--p)", "", lookup, nullptr);
    ASSERT_EQ("width:" + std::to_string(i) + "px", *got.text);
  }
}

}  // namespace
}  // namespace blink
