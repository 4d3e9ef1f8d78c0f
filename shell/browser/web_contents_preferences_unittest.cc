/*
 * Runs script object literals through WebContentsPreferences and checks what comes out: the
 * sandbox decision, the renderer switches, the JSON of the last preferences and the engine
 * preferences. A fixture owns one page, and its tests attach a record to that page with `Read`,
 * then query the record directly or through the page. A derived fixture also installs the browser
 * client, so that the engine preferences are computed along the path content itself takes. Reading
 * again replaces the page's record, so a record pointer is good only until the next `Read`.
 */
#include "shell/browser/web_contents_preferences.h"

#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "content/public/common/content_paths.h"
#include "shell/common/kestrune_crash_reporter_client.h"
#include "shell/common/kestrune_paths.h"
#include "base/json/json_writer.h"
#include "base/strings/string_util.h"
#include "base/test_support/scoped_log_capture.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_client.h"

namespace kestrune {
namespace {

// Holds the V8 isolate and context, the browser task environment and one page. The page is created
// after the V8 set-up and destroyed before the V8 tear-down, so its record is also gone before the
// isolate is.
class WebContentsPreferencesTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    contents_ = content::WebContents::Create();
  }
  void TearDown() override {
    contents_.reset();
    gin::V8Test::TearDown();
  }

  // A record for the page, read from the object `source` evaluates to.
  WebContentsPreferences* Read(const std::string& source) {
    // Sources are written in parentheses, as in "({})", because a script starting with a bare
    // brace would be parsed as a block and not as an object literal.
    v8::Local<v8::Value> options = RunScript(source);
    // An ASSERT would not compile here, since the function returns a value. A bad source is
    // therefore reported with its text, and the function goes on.
    EXPECT_TRUE(!options.IsEmpty() && options->IsObject()) << source;
    // This destroys the record of an earlier call on the same page, so pointers returned before
    // must not be used afterwards.
    return WebContentsPreferences::Create(contents_.get(), isolate(),
                                          options.As<v8::Object>());
  }

  // The switches a renderer of the page gets, after those it already had.
  static std::string SwitchesOf(WebContentsPreferences* prefs,
                                bool is_subframe,
                                std::vector<std::string> initial = {}) {
    // CommandLine takes the first element as the program, so a placeholder goes in front and the
    // switches in `initial` are parsed as switches. It also makes `initial.size()` the full count
    // of entries to strip below.
    initial.insert(initial.begin(), "kestrune");
    base::CommandLine command_line(initial);
    prefs->AppendCommandLineSwitches(&command_line, is_subframe);
    std::vector<std::string> argv = command_line.argv();
    // What is left is what the call appended. With `initial` {"--enable-sandbox"} two entries are
    // dropped, the program and that switch, and an empty result means nothing was added. This
    // relies on `initial` holding switches only, because CommandLine puts new switches ahead of
    // plain arguments.
    argv.erase(argv.begin(), argv.begin() + initial.size());
    return base::JoinString(argv, " ");
  }

  // Dict keeps its keys sorted, so equal preferences give equal text whatever order they were set
  // in. A dictionary that cannot be written gives "?", which matches no expected JSON.
  static std::string LastJson(WebContentsPreferences* prefs) {
    return base::WriteJson(prefs->last_web_preferences()).value_or("?");
  }

  // Declared before the page so that it is constructed first and destroyed last.
  content::BrowserTaskEnvironment environment_;
  std::unique_ptr<content::WebContents> contents_;
};

// The last web preferences of an empty object, with `changes` ("key:json"
// entries separated by ";") over them.
std::string LastPreferences(const std::string& changes = "") {
  // The keys must stay in sorted order and without spaces, because the text is compared as a whole
  // with the writer's output.
  std::string json =
      "{\"allowRunningInsecureContent\":false,\"contextIsolation\":true,"
      "\"disablePopups\":false,\"enableBlinkFeatures\":\"\","
      "\"enableWebSQL\":true,\"experimentalFeatures\":false,"
      "\"javascript\":true,\"nodeIntegration\":false,"
      "\"nodeIntegrationInSubFrames\":false,\"sandbox\":true,"
      "\"webSecurity\":true,\"webviewTag\":false}";
  // Each change overwrites one value in place. For "sandbox:false" the key becomes "sandbox": with
  // its quotes and colon, and the `true` behind it is replaced by `false`. Entries are split at
  // semicolons, so a value may contain a comma but not a semicolon.
  for (const std::string& change : base::SplitString(
           changes, ";", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    const size_t colon = change.find(':');
    // The quotes and the colon make the match exact: without them nodeIntegration could also match
    // the start of nodeIntegrationInSubFrames.
    const std::string key = "\"" + change.substr(0, colon) + "\":";
    const size_t at = json.find(key);
    EXPECT_NE(std::string::npos, at) << change;
    // A value ends at the next comma or closing brace, which holds for the booleans and the empty
    // string of the base text. Once a value with a comma such as "A,B" is in place this no longer
    // works for that key, so name a key once per call.
    const size_t end = json.find_first_of(",}", at);
    json.replace(at + key.size(), end - at - key.size(),
                 change.substr(colon + 1));
  }
  return json;
}

// Compares three views of the same options. The JSON carries effective values, not just the ones
// given: nodeIntegration alone also turns `sandbox` to false there. nodeIntegrationInWorker has no
// key in the JSON, so its row shows only the changed `sandbox`, while the switches do name it.
TEST_F(WebContentsPreferencesTest, SandboxAndLastPreferencesFollowTheOptions) {
  struct Case {
    const char* options;
    bool sandboxed;
    const char* switches;
    std::string last;
  } cases[] = {
      {"({})", true, "--enable-sandbox", LastPreferences()},
      {"({nodeIntegration: true})", false, "--no-sandbox --no-zygote",
       LastPreferences("nodeIntegration:true;sandbox:false")},
      {"({nodeIntegration: true, sandbox: true})", true, "--enable-sandbox",
       LastPreferences("nodeIntegration:true")},
      {"({nodeIntegrationInWorker: 1})", false,
       "--no-sandbox --no-zygote --node-integration-in-worker",
       LastPreferences("sandbox:false")},
      // Any value counts by its truthiness.
      {"({sandbox: 'no'})", true, "--enable-sandbox", LastPreferences()},
      {"({sandbox: '', contextIsolation: 0})", false,
       "--no-sandbox --no-zygote",
       LastPreferences("sandbox:false;contextIsolation:false")},
      // Inherited keys count; a throwing getter reads as a missing key.
      {"({__proto__: {nodeIntegration: true}})", false,
       "--no-sandbox --no-zygote",
       LastPreferences("nodeIntegration:true;sandbox:false")},
      {"({get nodeIntegration() { throw new Error('no'); }})", true,
       "--enable-sandbox", LastPreferences()},
      // Without web security insecure content runs, unless refused.
      {"({webSecurity: false})", true, "--enable-sandbox",
       LastPreferences("webSecurity:false;allowRunningInsecureContent:true")},
      {"({webSecurity: false, allowRunningInsecureContent: false})", true,
       "--enable-sandbox", LastPreferences("webSecurity:false")},
      {"({javascript: false, enableWebSQL: null, webviewTag: 'yes',"
       "  disablePopups: true, experimentalFeatures: true,"
       "  enableBlinkFeatures: 'A,B', nodeIntegrationInSubFrames: true})",
       true,
       "--enable-experimental-web-platform-features --enable-sandbox "
       "--enable-blink-features=A,B",
       LastPreferences("javascript:false;enableWebSQL:false;webviewTag:true;"
                       "disablePopups:true;experimentalFeatures:true;"
                       "enableBlinkFeatures:\"A,B\";"
                       "nodeIntegrationInSubFrames:true")},
  };
  // All rows share one page. Each read attaches a new record, so no row inherits values from the
  // one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    WebContentsPreferences* prefs = Read(c.options);
    EXPECT_EQ(c.sandboxed, prefs->IsSandboxed());
    EXPECT_EQ(c.last, LastJson(prefs));
    EXPECT_EQ(c.switches, SwitchesOf(prefs, /*is_subframe=*/false));
  }
}

// Covers what the switches depend on besides the options: whether the renderer hosts only
// sub-frames, and what is already on the command line. The order of the switches counts too, since
// the joined text is compared whole.
TEST_F(WebContentsPreferencesTest, RendererSwitches) {
  struct Case {
    const char* options;
    bool is_subframe;
    std::vector<std::string> initial;
    const char* switches;
  } cases[] = {
      // A sub-frame renderer of a Node page keeps the sandbox unless Node
      // runs in sub-frames too.
      {"({nodeIntegration: true})", true, {}, "--enable-sandbox"},
      {"({nodeIntegration: true, nodeIntegrationInSubFrames: true})", true,
       {}, "--no-sandbox --no-zygote"},
      // A renderer already sandboxed stays so.
      {"({nodeIntegration: true})", false, {"--enable-sandbox"}, ""},
      // Empty entries are skipped, the rest kept in order; the feature
      // lists go as given, an empty one too.
      {"({additionalArguments: ['--one=1', '', 'two'],"
       "  commandLineSwitches: ['first', '', 'second'],"
       "  enableBlinkFeatures: '', disableBlinkFeatures: 'C'})",
       false,
       {},
       "--enable-sandbox --first --second --enable-blink-features "
       "--disable-blink-features=C --one=1 two"},
      // A list with a non-string element, or not a list, is ignored whole.
      {"({additionalArguments: ['--one', 2], commandLineSwitches: 'first',"
       "  enableBlinkFeatures: 3})",
       false,
       {},
       "--enable-sandbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(c.switches, SwitchesOf(Read(c.options), c.is_subframe,
                                     c.initial));
  }
}

// Adds the real browser client, so that the page's engine preferences pass through it. The client
// is installed when the fixture is constructed, before SetUp creates the page, and stays until
// after TearDown has destroyed the page.
class WebContentsPreferencesEngineTest : public WebContentsPreferencesTest {
 protected:
  // The engine preferences the browser client computes for the page.
  blink::web_pref::WebPreferences EngineFor(const std::string& options) {
    Read(options);
    // The page keeps the preferences it has computed. Without this call the getter below could
    // return those of an earlier record.
    contents_->OnWebPreferencesChanged();
    // Returned by value, so a result kept by a test, such as `defaults`, is not changed by later
    // calls.
    return contents_->GetOrCreateWebPreferences();
  }

  // Must be declared before `scoped_client_`, which holds its address and has to be destroyed
  // first.
  KestruneBrowserClient browser_client_;
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
};

TEST_F(WebContentsPreferencesEngineTest, PageValuesOverTheFixedDefaults) {
  using blink::mojom::AutoplayPolicy;
  using blink::mojom::V8CacheOptions;

  blink::web_pref::WebPreferences prefs = EngineFor("({})");
  EXPECT_TRUE(prefs.javascript_enabled);
  EXPECT_TRUE(prefs.web_security_enabled);
  EXPECT_TRUE(prefs.webgl1_enabled && prefs.webgl2_enabled);
  EXPECT_TRUE(prefs.dom_paste_enabled);
  EXPECT_TRUE(prefs.allow_file_access_from_file_urls);
  EXPECT_FALSE(prefs.allow_running_insecure_content);
  EXPECT_EQ(1.f, prefs.default_maximum_page_scale_factor);
  EXPECT_TRUE(prefs.context_isolation);
  EXPECT_FALSE(prefs.node_integration);
  EXPECT_TRUE(prefs.spellcheck);
  EXPECT_TRUE(prefs.enable_websql);
  EXPECT_FALSE(prefs.enable_plugins);
  EXPECT_FALSE(prefs.is_webview);
  EXPECT_EQ(AutoplayPolicy::kNoUserGestureRequired, prefs.autoplay_policy);
  EXPECT_EQ(V8CacheOptions::kDefault, prefs.v8_cache_options);
  // Kept to compare with later results where the engine's own value should remain, so the test
  // need not name the engine's default font sizes.
  const blink::web_pref::WebPreferences defaults = prefs;

  prefs = EngineFor(
      "({webSecurity: false, webgl: false, javascript: false,"
      "  nodeIntegration: true, nodeIntegrationInWorker: true,"
      "  plugins: true, spellcheck: false, offscreen: 1,"
      "  autoplayPolicy: 'user-gesture-required', v8CacheOptions: 'code',"
      "  type: 'webview', defaultEncoding: 'Shift_JIS'})");
  EXPECT_FALSE(prefs.web_security_enabled);
  // No option names this one: it follows from webSecurity being false.
  EXPECT_TRUE(prefs.allow_running_insecure_content);
  // The single `webgl` option turns off both versions.
  EXPECT_FALSE(prefs.webgl1_enabled || prefs.webgl2_enabled);
  EXPECT_FALSE(prefs.javascript_enabled);
  EXPECT_TRUE(prefs.node_integration && prefs.node_integration_in_worker);
  EXPECT_TRUE(prefs.enable_plugins);
  EXPECT_FALSE(prefs.spellcheck);
  EXPECT_TRUE(prefs.offscreen);
  EXPECT_TRUE(prefs.is_webview);
  EXPECT_EQ("Shift_JIS", prefs.default_encoding);
  EXPECT_EQ(AutoplayPolicy::kUserGestureRequired, prefs.autoplay_policy);
  EXPECT_EQ(V8CacheOptions::kCode, prefs.v8_cache_options);

  // Names match exactly or not at all.
  prefs = EngineFor(
      "({type: 'WebView', autoplayPolicy: 'User-Gesture-Required',"
      "  v8CacheOptions: 'default'})");
  // The previous read had set the webview type and the other autoplay policy, so these checks also
  // show that neither outlives its record.
  EXPECT_FALSE(prefs.is_webview);
  EXPECT_EQ(AutoplayPolicy::kNoUserGestureRequired, prefs.autoplay_policy);
  EXPECT_EQ(V8CacheOptions::kDefault, prefs.v8_cache_options);

  // Sizes are taken only as 32-bit integers.
  prefs = EngineFor(
      "({defaultFontSize: 12.5, defaultMonospaceFontSize: '11',"
      "  minimumFontSize: 7})");
  // 12.5 is not an integer and '11' is a string, so both sizes stay at the engine's value, while
  // the 7 beside them is still taken: one bad key does not spoil the others.
  EXPECT_EQ(defaults.default_font_size, prefs.default_font_size);
  EXPECT_EQ(defaults.default_fixed_font_size, prefs.default_fixed_font_size);
  EXPECT_EQ(7, prefs.minimum_font_size);
}

TEST_F(WebContentsPreferencesEngineTest, FontFamiliesReplaceOnlyTheCommonScript) {
  const blink::web_pref::WebPreferences defaults = EngineFor("({})");
  // With an empty map the comparisons below could not show that the entries of other scripts
  // survive.
  ASSERT_FALSE(defaults.serif_font_family_map.empty());

  EXPECT_EQ(defaults.serif_font_family_map,
            EngineFor("({defaultFontFamily: {}})").serif_font_family_map);

  blink::web_pref::WebPreferences prefs =
      EngineFor("({defaultFontFamily: {serif: 'Páge Serif'}})");
  // The expected map is the default one with a single entry changed. Comparing whole maps proves
  // that the other scripts keep their fonts, and the accented letter checks the conversion to
  // UTF-16.
  blink::web_pref::ScriptFontFamilyMap serif = defaults.serif_font_family_map;
  serif["Zyyy"] = u"Páge Serif";
  EXPECT_EQ(serif, prefs.serif_font_family_map);
  EXPECT_EQ(defaults.sans_serif_font_family_map,
            prefs.sans_serif_font_family_map);
  EXPECT_EQ(defaults.fixed_font_family_map, prefs.fixed_font_family_map);

  // "monospace" is the fixed map; reading stops at the first non-string,
  // keeping what came before it; unknown names do nothing.
  prefs = EngineFor(
      "({defaultFontFamily: {other: 'X', monospace: 'Mono', math: 3,"
      "  cursive: 'Never'}})");
  // The names are read in the order they are written: `other` is passed over, `monospace` is
  // stored, the number under `math` ends the reading, and `cursive` is never reached although its
  // value is a string.
  EXPECT_EQ(u"Mono", prefs.fixed_font_family_map["Zyyy"]);
  EXPECT_EQ(defaults.math_font_family_map, prefs.math_font_family_map);
  EXPECT_EQ(defaults.cursive_font_family_map, prefs.cursive_font_family_map);
}

TEST_F(WebContentsPreferencesTest, ColoursPreloadAndRereading) {
  // Capturing has to start before the options are read, or an error logged during that read would
  // be missed.
  base::test::ScopedLogCapture log;
  WebContentsPreferences* prefs =
      Read("({transparent: true, backgroundColor: '#ff0000',"
           "  preload: 'relative/preload.js', ignoreMenuShortcuts: true,"
           "  safeDialogsMessage: 'stop'})");
  // An explicit background colour wins over `transparent`.
  EXPECT_EQ(SkColorSetARGB(0xFF, 0xFF, 0, 0), prefs->background_color());
  base::FilePath preload;
  EXPECT_FALSE(prefs->GetPreloadPath(&preload));
  bool logged = false;
  for (const auto& message : log.Take()) {
    logged |= message.severity == logging::LOGGING_ERROR &&
              message.text.find("preload script must have absolute path.") !=
                  std::string::npos;
  }
  EXPECT_TRUE(logged);
  EXPECT_TRUE(prefs->ignore_menu_shortcuts());
  std::string text;
  EXPECT_TRUE(prefs->GetSafeDialogsMessage(&text));
  EXPECT_EQ("stop", text);

  // Reading again forgets every earlier value.
  v8::Local<v8::Value> options =
      RunScript("({transparent: true, preload: '/abs/preload.js'})");
  // Merge refills the same record, so `prefs` stays valid here, unlike after another `Read`.
  prefs->Merge(isolate(), options.As<v8::Object>());
  EXPECT_EQ(SK_ColorTRANSPARENT, prefs->background_color());
  EXPECT_TRUE(prefs->GetPreloadPath(&preload));
  EXPECT_EQ("/abs/preload.js", preload.value());
  EXPECT_FALSE(prefs->ignore_menu_shortcuts());
  EXPECT_FALSE(prefs->GetSafeDialogsMessage(&text));

  // A string that is no colour gives white, whereas a value that is not a string, such as the 0
  // below, leaves the colour unset. The check below tests whether the optional holds a value, not
  // whether the colour is zero.
  EXPECT_EQ(SK_ColorWHITE, Read("({backgroundColor: 'no colour'})")
                               ->background_color());
  EXPECT_FALSE(Read("({backgroundColor: 0})")->background_color());

  // The two reads above destroyed the record `prefs` pointed to, so it must be assigned anew
  // before it is used.
  EXPECT_TRUE(prefs = Read("({})"));
  EXPECT_TRUE(prefs->SetImageAnimationPolicy("noAnimation"));
  // A refused name leaves the policy as it was, which is why the engine still gets kNoAnimation
  // below.
  EXPECT_FALSE(prefs->SetImageAnimationPolicy("none"));
  blink::web_pref::WebPreferences engine;
  // Writing into a free-standing struct tests the record alone, without a browser client.
  prefs->OverrideWebkitPrefs(&engine);
  EXPECT_EQ(blink::mojom::ImageAnimationPolicy::kNoAnimation,
            engine.animation_policy);
}

TEST_F(WebContentsPreferencesTest, RecordsAreFoundByPageAndProcess) {
  EXPECT_EQ(nullptr, WebContentsPreferences::From(nullptr));
  EXPECT_EQ(nullptr, WebContentsPreferences::From(contents_.get()));

  WebContentsPreferences* first = Read("({})");
  EXPECT_EQ(first, WebContentsPreferences::From(contents_.get()));
  // A second record replaces the first.
  WebContentsPreferences* second = Read("({nodeIntegration: true})");
  // `first` dangles from here on. As a new record could get the same address, the sandbox check
  // that follows is what tells which options are in force.
  EXPECT_EQ(second, WebContentsPreferences::From(contents_.get()));
  EXPECT_FALSE(second->IsSandboxed());

  // Kept as a number because the frame and its process cannot be asked once the page is gone.
  const int process_id =
      contents_->GetPrimaryMainFrame()->GetProcess()->GetID();
  EXPECT_EQ(contents_.get(),
            WebContentsPreferences::WebContentsFromProcessId(process_id));
  // The test has one page with a record, so an id other than its own process's must find nothing.
  EXPECT_EQ(nullptr,
            WebContentsPreferences::WebContentsFromProcessId(process_id + 100));

  // The record is owned by the page and goes with it, and the lookup must then no longer find it.
  contents_.reset();
  EXPECT_EQ(nullptr,
            WebContentsPreferences::WebContentsFromProcessId(process_id));
}

// The browser client gives a renderer of the page's process the page's
// switches, and those of no page to another process.
TEST_F(WebContentsPreferencesTest, BrowserClientAddsThePageSwitchesToItsRenderer) {
  content::RegisterPathProvider();
  // Should crash reporting be on in this process, the client id the
  // switches carry is kept where this test can drop it.
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  ASSERT_TRUE(base::PathService::Override(DIR_CRASH_DUMPS, dir.GetPath()));
  crash_reporter::ResetClientIdForTesting();

  Read("({nodeIntegration: true, commandLineSwitches: ['page-switch']})");
  const int process_id =
      contents_->GetPrimaryMainFrame()->GetProcess()->GetID();
  // Called directly and not installed as content's client, so the test chooses which process id it
  // is asked about.
  KestruneBrowserClient client;
  // The first id belongs to the page's process and the second to none. Comparing with `id ==
  // process_id` thus expects each page switch to be present in the first round and absent in the
  // second.
  for (int id : {process_id, process_id + 100}) {
    base::CommandLine command_line(
        base::CommandLine::StringVector{"kestrune", "--type=renderer"});
    command_line.SetProgram(base::PathService::CheckedGet(base::FILE_EXE));
    client.AppendExtraCommandLineSwitches(&command_line, id);
    EXPECT_EQ(id == process_id, command_line.HasSwitch("page-switch"));
    EXPECT_EQ(id == process_id, command_line.HasSwitch("no-sandbox"));
    EXPECT_EQ(id == process_id, command_line.HasSwitch("no-zygote"));
    // Absent in both rounds: the Node page runs unsandboxed, and for the other id there is no
    // record to add the switch.
    EXPECT_FALSE(command_line.HasSwitch("enable-sandbox"));
  }

  // The override is removed while `dir` still exists, because its destructor deletes the directory
  // and later tests must not be pointed at it. The checks in the loop are EXPECTs, so a failing
  // one still reaches this clean-up.
  crash_reporter::ResetClientIdForTesting();
  base::PathService::RemoveOverrideForTests(DIR_CRASH_DUMPS);
}

}  // namespace
}  // namespace kestrune
