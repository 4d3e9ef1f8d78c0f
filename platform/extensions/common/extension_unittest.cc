/*
 * Checks URL patterns, extension ids, localized messages, manifest loading and API argument
 * validation against fixed expected results. Most tests walk a table of cases and attach the
 * case's input to the failure message, so a failing row can be found without a debugger. The
 * loading tests write a real manifest.json into a scoped temporary directory and go through
 * LoadExtension, so reading, localizing and parsing are covered together. ASSERT guards the setup
 * that later lines depend on, and EXPECT lets the remaining cases run after a mismatch.
 */
#include "extensions/common/extension.h"

#include <gtest/gtest.h>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "crypto/sha2.h"
#include "extensions/common/api_schema.h"
#include "extensions/common/message_bundle.h"
#include "extensions/common/url_pattern.h"

namespace extensions {
namespace {

TEST(URLPatternTest, ParsesAndMatches) {
  struct {
    const char* pattern;
    const char* url;
    bool matches;
  } cases[] = {
      {"<all_urls>", "https://example.com/x", true},
      {"<all_urls>", "file:///etc/hosts", true},
      {"*://*/*", "http://a.test/", true},
      {"*://*/*", "file:///etc/hosts", false},
      {"https://*.example.com/*", "https://example.com/", true},
      {"https://*.example.com/*", "https://deep.sub.example.com/p", true},
      {"https://*.example.com/*", "https://badexample.com/", false},
      {"https://example.com/a*", "https://example.com/abc?q=1", true},
      {"https://example.com/a*", "https://example.com/b", false},
      {"http://127.0.0.1:8080/*", "http://127.0.0.1:8080/x", true},
      {"http://127.0.0.1:8080/*", "http://127.0.0.1:9090/x", false},
      {"http://127.0.0.1/*", "http://127.0.0.1:9090/x", true},
      {"file:///tmp/*", "file:///tmp/a.html", true},
      {"file:///tmp/*", "file:///etc/a.html", false},
  };
  for (const auto& c : cases) {
    URLPattern pattern(URLPattern::kAll);
    // Parse reports success as an empty string. A pattern that failed to parse would make the
    // match below meaningless, so this stops the test.
    ASSERT_EQ(pattern.Parse(c.pattern), "") << c.pattern;
    EXPECT_EQ(pattern.MatchesURL(GURL(c.url)), c.matches) << c.pattern << " " << c.url;
  }
}

// Each row breaks one part of a pattern and expects the message for that part, so the exact
// wording is part of what is tested.
TEST(URLPatternTest, RefusesMalformedPatterns) {
  struct {
    const char* pattern;
    int schemes;
    const char* error;
  } cases[] = {
      {"example.com/*", URLPattern::kAll, "Missing scheme separator."},
      {"gopher://example.com/*", URLPattern::kAll, "Invalid scheme."},
      {"chrome-extension://abc/*", URLPattern::kUserScriptSchemes, "Invalid scheme."},
      {"https://example.com", URLPattern::kAll, "Empty path."},
      {"https:///*", URLPattern::kAll, "Empty host."},
      {"https://ex*ample.com/*", URLPattern::kAll, "Invalid host wildcard."},
      {"https://example.com:port/*", URLPattern::kAll, "Invalid port."},
  };
  for (const auto& c : cases) {
    // The accepted schemes are chosen per case because a scheme can be well formed and still be
    // refused: the chrome-extension row fails under kUserScriptSchemes.
    URLPattern pattern(c.schemes);
    EXPECT_EQ(pattern.Parse(c.pattern), c.error) << c.pattern;
  }
}

// Recomputes the id from the hash independently of GenerateId, so a change to the encoding shows
// up even if the ids still look valid.
TEST(ExtensionIdTest, IsTheFirstHalfOfTheHashInLettersAToP) {
  const std::string id = GenerateId("/some/dir");
  const std::string hash = crypto::SHA256HashString("/some/dir");
  ASSERT_EQ(id.size(), 32u);
  // Sixteen bytes are the first 128 bits of the 32-byte hash. Each gives two letters, high half
  // first: byte 0x3f becomes "dp", as 3 is 'd' and 15 is 'p'.
  for (size_t i = 0; i < 16; ++i) {
    // Where char is signed, a byte of 0x80 or more would be negative, and the shift below would
    // give a letter before 'a'. The cast keeps both halves in 0 to 15.
    const uint8_t byte = static_cast<uint8_t>(hash[i]);
    EXPECT_EQ(id[2 * i], 'a' + (byte >> 4));
    EXPECT_EQ(id[2 * i + 1], 'a' + (byte & 0xf));
  }
  EXPECT_TRUE(IsValidId(id));
  // Has the right length, but its last letter, q, is just past p. The next check is the reverse:
  // good letters, wrong length.
  EXPECT_FALSE(IsValidId("abcdefghijklmnopabcdefghijklmnoq"));
  EXPECT_FALSE(IsValidId("abc"));
  EXPECT_NE(GenerateId("/some/dir"), GenerateId("/some/dir2"));
}

// Follows messages from the locale files on disk, through merging and substitution, to their use
// inside a text. The steps share one map, so their order matters.
TEST(MessageBundleTest, FillsPlaceholdersAndSubstitutions) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath en = dir.GetPath().Append("_locales").Append("en");
  const base::FilePath fr = dir.GetPath().Append("_locales").Append("fr");
  ASSERT_TRUE(base::CreateDirectory(en));
  ASSERT_TRUE(base::CreateDirectory(fr));
  // The names mix upper and lower case on purpose: "Greeting" is looked up below as "greeting",
  // and $Who$ refers to the placeholder "who".
  ASSERT_TRUE(base::WriteFile(en.Append("messages.json"), R"({
    "Greeting": {"message": "Hello $Who$ and $$ $2", "placeholders": {"who": {"content": "$1"}}},
    "onlyEnglish": {"message": "english"},
    "color": {"message": "red"}})"));
  ASSERT_TRUE(base::WriteFile(fr.Append("messages.json"),
                              R"({"color": {"message": "rouge"}})"));
  MessageMap messages;
  std::string error;
  // There is no fr_FR directory, so the region has to be dropped to find fr. With en as the
  // default locale, "color" exists in both files and "onlyEnglish" in just one.
  ASSERT_TRUE(LoadMessageBundle(dir.GetPath(), "en", "fr_FR", &messages, &error));
  // The UI locale's own message wins; the default locale fills the rest.
  EXPECT_EQ(messages["color"], "rouge");
  // Map keys are in lower case whatever the file's spelling, so a direct lookup must use lower
  // case too.
  EXPECT_EQ(messages["onlyenglish"], "english");
  // $Who$ stands for its content, $1, so the text amounts to "Hello $1 and $$ $2". The first
  // substitution gives "you", the second "me", and $$ yields a single dollar sign.
  EXPECT_EQ(FillSubstitutions(messages["greeting"], {"you", "me"}),
            "Hello you and $ me");

  // Adds the @@ names to the map already loaded. It has to run before the cases below, one of
  // which expands @@extension_id.
  AddPredefinedMessages("abcdefghijklmnopabcdefghijklmnop", "fr_FR", &messages);
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a { color: __MSG_color__; }", "a { color: rouge; }"},
      {"__MSG_COLOR__/__MSG_onlyEnglish__", "rouge/english"},
      {"url(chrome-extension://__MSG_@@extension_id__/x)",
       "url(chrome-extension://abcdefghijklmnopabcdefghijklmnop/x)"},
      {"__MSG_unknown__!", "!"},
      {"__MSG_not closed", "__MSG_not closed"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // Replacement happens in place, hence the copy. Names match in any case, an unknown name
    // becomes nothing, and a marker that is never closed stays as it was.
    ReplaceMessages(messages, &text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(ExtensionLoadTest, ManifestErrorsAndWarnings) {
  struct {
    const char* manifest;
    bool locales_dir;
    const char* error;  // empty: loads
  } cases[] = {
      {R"({"manifest_version": 1, "name": "a", "version": "1"})", false,
       "The 'manifest_version' key must be present and set to 2 or 3 (without quotes)."},
      {R"({"manifest_version": 2, "version": "1"})", false,
       "Required value 'name' is missing or invalid."},
      {R"({"manifest_version": 2, "name": "a", "version": "1.a"})", false,
       "Required value 'version' is missing or invalid. It must be between 1-4 "
       "dot-separated integers each between 0 and 65536."},
      {R"({"manifest_version": 2, "name": "a", "version": "1", "default_locale": "en"})",
       false, "Default locale was specified, but _locales subtree is missing."},
      {R"({"manifest_version": 2, "name": "a", "version": "1"})", true,
       "Localization used, but default_locale wasn't specified in the manifest."},
      {R"({"manifest_version": 2, "name": "a", "version": "1",
           "content_scripts": [{"matches": ["nowhere"], "js": []}]})",
       false, "Invalid value for 'content_scripts[0].matches[0]': Missing scheme separator."},
      {R"({"manifest_version": 2, "name": "a", "version": "1",
           "content_scripts": [{"matches": ["*://*/*"], "js": ["missing.js"]}]})",
       false, "Could not load file 'missing.js' for content script."},
      {R"({"manifest_version": 3, "name": "a", "version": "1.2.3.4"})", false, ""},
      {R"({"manifest_version": 3, "name": "a", "version": "1",
           "web_accessible_resources": ["a.png"]})",
       false, "Invalid value for 'web_accessible_resources[0]'."},
      {R"({"manifest_version": 3, "name": "a", "version": "1",
           "web_accessible_resources": [{"resources": ["a.png"]}]})",
       false, "Invalid value for 'web_accessible_resources[0]'."},
      {R"({"manifest_version": 3, "name": "a", "version": "1",
           "web_accessible_resources": [{"resources": ["a"], "matches": ["<all_urls>"]},
                                        {"resources": ["b"], "matches": ["https://a.test/x"]}]})",
       false, "Invalid value for 'web_accessible_resources[1].matches'."},
      {R"({"manifest_version": 2, "name": "a", "version": "1",
           "web_accessible_resources": [{"resources": ["a.png"]}]})",
       false, "Invalid value for 'web_accessible_resources'."},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps a _locales directory made for one row from changing the
    // result of the next.
    base::ScopedTempDir dir;
    ASSERT_TRUE(dir.CreateUniqueTempDir());
    ASSERT_TRUE(base::WriteFile(dir.GetPath().Append("manifest.json"), c.manifest));
    // The directory stays empty: its mere presence without default_locale is the error under test,
    // the mirror of the row that names a locale but has no directory.
    if (c.locales_dir) {
      ASSERT_TRUE(base::CreateDirectory(dir.GetPath().Append("_locales")));
    }
    std::string error;
    scoped_refptr<Extension> extension =
        LoadExtension(dir.GetPath(), ManifestLocation::kCommandLine, 0, &error);
    EXPECT_EQ(error, c.error) << c.manifest;
    // Ties the two results together: an extension comes back exactly when no error is expected, so
    // a null result without a message fails, as does an extension returned alongside one.
    EXPECT_EQ(extension != nullptr, std::string(c.error).empty()) << c.manifest;
  }
}

// One manifest mixes permissions that are granted, withheld and unknown, to show that none of them
// stops the extension from loading.
TEST(ExtensionLoadTest, PermissionsDependOnVersionAndLocation) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  ASSERT_TRUE(base::WriteFile(dir.GetPath().Append("manifest.json"), R"({
    "manifest_version": 2, "name": "a", "version": "1",
    "permissions": ["tabs", "scripting", "pdfViewerPrivate", "https://a.test/*", "bogus"]})"));
  std::string error;
  scoped_refptr<Extension> extension =
      LoadExtension(dir.GetPath(), ManifestLocation::kCommandLine, 0, &error);
  ASSERT_TRUE(extension) << error;
  EXPECT_TRUE(extension->HasAPIPermission("tabs"));
  // scripting needs version 3; the viewer's private API is the viewer's.
  EXPECT_FALSE(extension->HasAPIPermission("scripting"));
  EXPECT_FALSE(extension->HasAPIPermission("pdfViewerPrivate"));
  // In this version 2 manifest the URL pattern sits among the API names in "permissions", yet it
  // ends up in the host permissions.
  EXPECT_TRUE(extension->host_permissions().MatchesURL(GURL("https://a.test/x")));
  // Just the unknown name warns; the two withheld permissions are dropped silently. The size is
  // asserted first because the next line reads element 0.
  ASSERT_EQ(extension->install_warnings().size(), 1u);
  EXPECT_EQ(extension->install_warnings()[0].message,
            "Permission 'bogus' is unknown or URL pattern is malformed.");
}

TEST(ExtensionLoadTest, WebAccessibleResourcesByPathAndPage) {
  struct {
    const char* resources;
    int manifest_version;
    const char* path;
    const char* initiator;
    bool accessible;
  } cases[] = {
      // v2: listed paths (globs) for every page.
      {R"(["img/*.png", "/page.html"])", 2, "img/a.png", "https://any.test/", true},
      {R"(["img/*.png", "/page.html"])", 2, "img/deep/a.png", "https://any.test/", true},
      {R"(["img/*.png", "/page.html"])", 2, "page.html", "http://x.test/", true},
      {R"(["img/*.png", "/page.html"])", 2, "img/a.jpg", "https://any.test/", false},
      {R"(["img/*.png", "/page.html"])", 2, "secret.js", "https://any.test/", false},
      {R"(["img/*.png", "/page.html"])", 2, "", "https://any.test/", false},
      // v3: only for the pages (origins) or extensions named.
      {R"([{"resources": ["w.js"], "matches": ["http://127.0.0.1/*"]}])", 3, "w.js",
       "http://127.0.0.1:8080/deep/page.html", true},
      {R"([{"resources": ["w.js"], "matches": ["http://127.0.0.1/*"]}])", 3, "w.js",
       "http://localhost/", false},
      {R"([{"resources": ["w.js"], "matches": ["http://127.0.0.1/*"]}])", 3, "other.js",
       "http://127.0.0.1/", false},
      {R"([{"resources": ["*"], "matches": ["<all_urls>"]}])", 3, "any/thing.css",
       "https://a.test/", true},
      {R"([{"resources": ["w.js"], "extension_ids": ["abcdefghijklmnopabcdefghijklmnop"]}])",
       3, "w.js", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/", true},
      {R"([{"resources": ["w.js"], "extension_ids": ["abcdefghijklmnopabcdefghijklmnop"]}])",
       3, "w.js", "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/", false},
      {R"([{"resources": ["w.js"], "extension_ids": ["abcdefghijklmnopabcdefghijklmnop"]}])",
       3, "w.js", "https://a.test/", false},
  };
  for (const auto& c : cases) {
    base::ScopedTempDir dir;
    ASSERT_TRUE(dir.CreateUniqueTempDir());
    // The resources are pasted in as raw JSON, without quotes, because the value is a list of
    // strings in version 2 and a list of objects in version 3.
    const std::string manifest = "{\"manifest_version\": " +
                                 std::to_string(c.manifest_version) +
                                 ", \"name\": \"a\", \"version\": \"1\", "
                                 "\"web_accessible_resources\": " +
                                 c.resources + "}";
    ASSERT_TRUE(base::WriteFile(dir.GetPath().Append("manifest.json"), manifest));
    std::string error;
    scoped_refptr<Extension> extension =
        LoadExtension(dir.GetPath(), ManifestLocation::kCommandLine, 0, &error);
    ASSERT_TRUE(extension) << error;
    EXPECT_EQ(extension->IsResourceWebAccessible(c.path, GURL(c.initiator)), c.accessible)
        << c.resources << " " << c.path << " " << c.initiator;
  }
}

TEST(APISchemasTest, ValidatesArguments) {
  APISchemas schemas;
  // Rec refers to Mode and the function refers to Rec, so the cases also exercise references
  // inside references.
  ASSERT_TRUE(schemas.AddNamespace(R"({"namespace": "t",
    "types": [{"id": "Mode", "type": "string", "enum": ["a", "b"]},
              {"id": "Rec", "type": "object", "properties": {
                 "mode": {"$ref": "Mode"}, "n": {"type": "integer", "optional": true, "minimum": 0}}}],
    "functions": [{"name": "f", "parameters": [
        {"name": "id", "type": "integer", "optional": true, "minimum": 0},
        {"name": "rec", "$ref": "Rec"}]}]})"));
  // Null stands for an omitted optional argument, so [null, {...}] passes. Refused are a number
  // below the minimum, a fraction for an integer, a value outside the enum, a missing required
  // property or argument, and an extra argument.
  struct {
    const char* args;
    bool valid;
  } cases[] = {
      {R"([1, {"mode": "a"}])", true},
      {R"([null, {"mode": "b", "n": 3}])", true},
      {R"([-1, {"mode": "a"}])", false},
      {R"([1.5, {"mode": "a"}])", false},
      {R"([1, {"mode": "c"}])", false},
      {R"([1, {"n": 1}])", false},
      {R"([1, {"mode": "a", "n": "x"}])", false},
      {R"([1])", false},
      {R"([1, {"mode": "a"}, 3])", false},
  };
  for (const auto& c : cases) {
    std::optional<base::Value> args = base::JSONReader::Read(c.args);
    ASSERT_TRUE(args && args->is_list());
    std::string error;
    EXPECT_EQ(schemas.ValidateArguments("t.f", args->GetList(), &error), c.valid)
        << c.args << " " << error;
  }
  std::string error;
  // An unknown function fails validation even with no arguments, rather than passing for want of a
  // schema.
  EXPECT_FALSE(schemas.ValidateArguments("t.missing", base::Value::List(), &error));
}

}  // namespace
}  // namespace extensions
