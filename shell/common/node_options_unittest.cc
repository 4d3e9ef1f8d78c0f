/*
 * Checks what the NODE_OPTIONS filter returns and logs, how the tokenizer splits a value, and
 * which heap-limit flag is taken from one. The filter's rules are held in one table whose rows run
 * with the fuse on, each comparing the rebuilt string and the full list of error messages. Tests
 * outside the table cover the fuse being off, the two forms of each token, and the heap limit,
 * which has to follow the same policy as the filter.
 */
#include "shell/common/node_options.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

// This text names no option, so packaged rows can tell from the log only how many arguments were
// refused; which ones went shows in the expected value.
constexpr char kPackagedRefusal[] =
    "Most NODE_OPTIONs are not supported in packaged apps. See documentation "
    "for more details.";

// `key` is the option name after unquoting and before the first '=', with its underscores kept:
// --experimental_policy=p.json is judged as --experimental-policy but logged as
// --experimental_policy.
std::string Refusal(const std::string& key) {
  return "The NODE_OPTION " + key + " is not supported in Kestrune";
}

struct PolicyCase {
  const char* name;
  const char* value;
  bool packaged;
  const char* expected;
  // One message for each refused argument, in the order of the value and with repeats kept. The
  // file name removed along with --openssl-config adds none, whereas --require x.js in a packaged
  // app gives two, since x.js is then judged as an argument of its own.
  std::vector<std::string> logs;
};

class NodeOptionsPolicyTest : public testing::TestWithParam<PolicyCase> {};

TEST_P(NodeOptionsPolicyTest, RebuildsTheValueFromKeptArguments) {
  const PolicyCase& c = GetParam();
  vyrk::test::ScopedLogCapture capture;
  EXPECT_EQ(FilterNodeOptions(c.value, /*node_options_fuse_enabled=*/true,
                              c.packaged),
            c.expected);
  std::vector<std::string> logs;
  for (const auto& message : capture.Take()) {
    EXPECT_EQ(message.severity, logging::LOGGING_ERROR) << message.text;
    logs.push_back(message.text);
  }
  // Comparing whole vectors fails on a missing, extra or reordered message, so a row with an empty
  // list also asserts that nothing was logged.
  EXPECT_EQ(logs, c.logs);
}

// Several rows pin down where matching happens. --require=--use-openssl-ca.js stays because only
// the text before '=' is the name, and --use-openssl-cab stays because the whole name must match.
// --openssl-"config"=/etc/x.cnf goes because quotes are removed before matching. After
// --openssl-config, /etc/ssl.cnf is taken as its value and goes too, but --trace-warnings is an
// option again and stays. Kept arguments come back with their quotes and backslashes, so that Node
// splits them as it would have split the input.
INSTANTIATE_TEST_SUITE_P(
    All,
    NodeOptionsPolicyTest,
    testing::Values(
        // Unpackaged: only the refused list goes.
        PolicyCase{"RefusedAfterKept",
                   "--max-old-space-size=100 --use-openssl-ca",
                   false,
                   "--max-old-space-size=100",
                   {Refusal("--use-openssl-ca")}},
        PolicyCase{"RefusedTextInsideEarlierOption",
                   "--require=--use-openssl-ca.js --use-openssl-ca",
                   false,
                   "--require=--use-openssl-ca.js",
                   {Refusal("--use-openssl-ca")}},
        PolicyCase{"RepeatedRefusedOption",
                   "--force-fips --trace-warnings --force-fips",
                   false,
                   "--trace-warnings",
                   {Refusal("--force-fips"), Refusal("--force-fips")}},
        PolicyCase{"QuotedRefusedOption",
                   "\"--use-openssl-ca\" --trace-warnings",
                   false,
                   "--trace-warnings",
                   {Refusal("--use-openssl-ca")}},
        PolicyCase{"QuotingInsideAnArgument",
                   "--openssl-\"config\"=/etc/x.cnf",
                   false,
                   "",
                   {Refusal("--openssl-config")}},
        PolicyCase{"UnderscoreSpelling",
                   "--experimental_policy=p.json",
                   false,
                   "",
                   {Refusal("--experimental_policy")}},
        PolicyCase{"SeparateValueGoesWithItsOption",
                   "--openssl-config /etc/ssl.cnf --trace-warnings",
                   false,
                   "--trace-warnings",
                   {Refusal("--openssl-config")}},
        PolicyCase{"OptionIsNoValue",
                   "--openssl-config --trace-warnings",
                   false,
                   "--trace-warnings",
                   {Refusal("--openssl-config")}},
        PolicyCase{"KeptQuotesAndEscapesStayAsWritten",
                   "--title=\"my app\" --require \"/tmp/a \\\"b\\\".js\" "
                   "--enable-fips",
                   false,
                   "--title=\"my app\" --require \"/tmp/a \\\"b\\\".js\"",
                   {Refusal("--enable-fips")}},
        PolicyCase{"SpacesCollapse", "  --a   --b  ", false, "--a --b", {}},
        PolicyCase{"EmptyQuotesAreNoArgument", "\"\" --a", false, "--a", {}},
        PolicyCase{"Empty", "", false, "", {}},
        PolicyCase{"EveryRefusedOption",
                   "--enable-fips --experimental-policy=a --force-fips "
                   "--openssl-config=b --use-bundled-ca --use-openssl-ca",
                   false,
                   "",
                   {Refusal("--enable-fips"), Refusal("--experimental-policy"),
                    Refusal("--force-fips"), Refusal("--openssl-config"),
                    Refusal("--use-bundled-ca"), Refusal("--use-openssl-ca")}},
        PolicyCase{"NoOptionLooksAlike",
                   "--use-openssl-cab --no-force-fips",
                   false,
                   "--use-openssl-cab --no-force-fips",
                   {}},
        // Malformed values: a kept malformed argument reaches Node, which
        // reports it; a refused one goes like any other.
        PolicyCase{"UnterminatedQuoteKept",
                   "--title \"x",
                   false,
                   "--title \"x",
                   {}},
        PolicyCase{"UnterminatedQuoteRefused",
                   "--trace-warnings \"--use-openssl-ca",
                   false,
                   "--trace-warnings",
                   {Refusal("--use-openssl-ca")}},
        PolicyCase{"TrailingEscapeRefused",
                   "--a \"--force-fips\\",
                   false,
                   "--a",
                   {Refusal("--force-fips")}},
        // Packaged: only the allowed list stays.
        PolicyCase{"PackagedRefusesBoth",
                   "--max-old-space-size=100 --use-openssl-ca",
                   true,
                   "",
                   {kPackagedRefusal, kPackagedRefusal}},
        PolicyCase{"PackagedKeepsHeaderSize",
                   "--max-http-header-size=16384",
                   true,
                   "--max-http-header-size=16384",
                   {}},
        PolicyCase{"PackagedKeepsSeparateValue",
                   "--max-http-header-size 16384 --http-parser=legacy",
                   true,
                   "--max-http-header-size 16384 --http-parser=legacy",
                   {}},
        PolicyCase{"PackagedUnderscoreSpelling",
                   "--max_http_header_size=1",
                   true,
                   "--max_http_header_size=1",
                   {}},
        PolicyCase{"PackagedQuotedAllowedAndRefused",
                   "\"--max-http-header-size=1\" \"--inspect\"",
                   true,
                   "\"--max-http-header-size=1\"",
                   {kPackagedRefusal}},
        PolicyCase{"PackagedRefusesEachArgument",
                   "--require x.js",
                   true,
                   "",
                   {kPackagedRefusal, kPackagedRefusal}}),
    [](const testing::TestParamInfo<PolicyCase>& info) {
      // GoogleTest builds the test's name from this, so each row's name must be unique and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

// The value mixes an option that packaged apps may keep with one that only unpackaged apps may
// keep, so an empty result in both rounds shows that the fuse overrides either list. One message
// stands for the whole value rather than one per argument.
TEST(NodeOptionsPolicyFuseTest, FuseOffClearsTheValue) {
  for (bool packaged : {false, true}) {
    vyrk::test::ScopedLogCapture capture;
    EXPECT_EQ(FilterNodeOptions("--max-http-header-size=1 --trace-warnings",
                                /*node_options_fuse_enabled=*/false, packaged),
              "");
    std::vector<std::string> logs;
    for (const auto& message : capture.Take())
      logs.push_back(message.text);
    EXPECT_THAT(logs, testing::ElementsAre(
                          "NODE_OPTIONS have been disabled in this app"));
  }
}

TEST(NodeOptionsTokenizerTest, ReadsArgumentsAsNodeDoes) {
  // Without the C++ escapes this reads a"b c"d "e\"f" g\h "" "i, which is five pieces but four
  // tokens, as the empty quotes yield none. It is a named string because the raw views point into
  // it and need it to outlive the loop.
  const std::string value = "a\"b c\"d \"e\\\"f\" g\\h \"\" \"i";
  std::vector<std::string> texts;
  std::vector<std::string> raws;
  for (const NodeOptionsToken& token : TokenizeNodeOptions(value)) {
    texts.emplace_back(token.text);
    raws.emplace_back(token.raw);
  }
  // Quotes group and vanish, a backslash escapes inside quotes only, and
  // the unterminated last argument still comes out.
  EXPECT_THAT(texts, testing::ElementsAre("ab cd", "e\"f", "g\\h", "i"));
  EXPECT_THAT(raws,
              testing::ElementsAre("a\"b c\"d", "\"e\\\"f\"", "g\\h", "\"i"));
}

// The heap limit is read before Node starts: as Node would take it, and
// only where the policy keeps it.
TEST(NodeOptionsHeapLimitTest, TakesTheLimitNodeWouldTake) {
  // `expected` is the whole engine flag, spelled with dashes even when the input had underscores,
  // or empty when no limit applies. The name must match in full, so --max-old-space-size-x=300
  // sets nothing, and the number must follow '=' in the same argument.
  struct Case {
    const char* value;
    bool fuse;
    bool packaged;
    const char* expected;
  } cases[] = {
      {"", true, false, ""},
      {"--trace-warnings", true, false, ""},
      {"--max-old-space-size=300", true, false, "--max-old-space-size=300"},
      {"--trace-warnings --max_old_space_size=300", true, false,
       "--max-old-space-size=300"},
      {"\"--max-old-space-size=300\"", true, false,
       "--max-old-space-size=300"},
      // The last one wins, as in Node.
      {"--max-old-space-size=300 --max-old-space-size=500", true, false,
       "--max-old-space-size=500"},
      // An engine option takes no separate value; Node refuses this one.
      {"--max-old-space-size 300", true, false, ""},
      {"--max-old-space-size-x=300", true, false, ""},
      // Removed by the policy.
      {"--max-old-space-size=300", false, false, ""},
      {"--max-old-space-size=300", true, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaxOldSpaceSizeFlag(c.value, c.fuse, c.packaged), c.expected)
        << c.value << " fuse " << c.fuse << " packaged " << c.packaged;
  }
}

}  // namespace
}  // namespace kestrune
