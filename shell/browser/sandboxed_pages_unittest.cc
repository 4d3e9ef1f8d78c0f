// Sandboxed, context-isolated pages in real renderer processes: the
// preload scripts the browser hands the renderer, what they can require,
// their `process`, the report of a failing one, the API they expose to the
// page through the context bridge, and that the page reaches nothing else.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "net/base/filename_util.h"
#include "shell/browser/api/kestrune_api_ipc_handler.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/common/test_support/context_bridge_probe.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune {
namespace {

using content::test::PageObserver;

// The defaults of an empty webPreferences: context isolation, no Node,
// a sandboxed renderer.
class SandboxedBrowserClient : public KestruneBrowserClient {
 public:
  // Runs the base version first, so that the two values the tests depend on win over whatever it
  // sets.
  void OverrideWebkitPrefs(content::WebContents* web_contents,
                           blink::web_pref::WebPreferences* prefs) override {
    KestruneBrowserClient::OverrideWebkitPrefs(web_contents, prefs);
    prefs->context_isolation = true;
    prefs->node_integration = false;
  }
  void AppendExtraCommandLineSwitches(base::CommandLine* command_line,
                                      int child_process_id) override {
    KestruneBrowserClient::AppendExtraCommandLineSwitches(command_line,
                                                          child_process_id);
    // Added on top of the base class's switches; the first test expects process.sandboxed to be
    // true in the preload.
    command_line->AppendSwitch("enable-sandbox");
  }
};

// Answers the sandbox bundle's request for the page's preloads with
// `sandbox_load` (a script giving the [error, answer] pair) and writes
// down the internal messages the page sends.
class PreloadDelegate : public FrameMessageDelegate {
 public:
  // Where the answers are made and the messages read.
  v8::Isolate* isolate = nullptr;
  // Set by the fixture to its own RunScript, so answers are made in the test's V8 context. The
  // handle is empty when the script fails.
  std::function<v8::Local<v8::Value>(const std::string&)> evaluate;

  void Message(bool internal, const std::string& channel,
               mojo::CloneableMessage arguments,
               content::RenderFrameHost* sender) override {
    // One line for each message, for example: internal BROWSER_PRELOAD_ERROR
    // ["/app/preload-0.js","Error: first fails"].
    messages.push_back((internal ? "internal " : "") + channel + " " +
                       Describe(arguments));
  }
  // Takes no part in the tests: the callback is destroyed without having been run.
  void Invoke(bool internal, const std::string& channel,
              mojo::CloneableMessage arguments, InvokeCallback callback,
              content::RenderFrameHost* sender) override {}
  void ReceivePostMessage(const std::string& channel,
                          mojo::TransferableMessage message,
                          content::RenderFrameHost* sender) override {}
  void MessageSync(bool internal, const std::string& channel,
                   mojo::CloneableMessage arguments,
                   MessageSyncCallback callback,
                   content::RenderFrameHost* sender) override {
    // For synchronous messages only the channel is written down, so a test's expected list shows
    // no arguments for them.
    messages.push_back(std::string(internal ? "sync internal " : "sync ") +
                       channel);
    // Both branches have to lead to the reply, since the renderer is blocked until it comes. A
    // channel not foreseen here gets an array that holds just an error.
    mojo::CloneableMessage reply;
    if (internal && channel == "BROWSER_SANDBOX_LOAD")
      reply = Serialize(sandbox_load);
    else
      reply = Serialize("[new Error('unexpected')]");
    std::move(callback).Run(std::move(reply));
  }
  void MessageHost(const std::string& channel, mojo::CloneableMessage arguments,
                   content::RenderFrameHost* sender) override {}

  // Script text rather than a value: it is evaluated anew for each request, so it has to be a
  // complete expression.
  std::string sandbox_load;
  // In order of arrival, plain and synchronous messages mixed.
  std::vector<std::string> messages;

 private:
  mojo::CloneableMessage Serialize(const std::string& script) {
    // The handles end with this scope; what leaves the function is the serialized copy.
    v8::HandleScope scope(isolate);
    mojo::CloneableMessage message;
    v8::Local<v8::Value> value = evaluate(script);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failure the reply is an empty message and the script's text is in the log.
    EXPECT_FALSE(value.IsEmpty()) << script;
    if (!value.IsEmpty()) {
      EXPECT_TRUE(SerializeV8Value(isolate, value, &message));
    }
    return message;
  }
  // The message's arguments as JSON, errors as their message.
  std::string Describe(const mojo::CloneableMessage& message) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> value = DeserializeV8Value(isolate, message);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // JSON.stringify alone would turn an Error into {}, as its message is not enumerable, so the
    // replacer makes a text of it. The class is lost on the way: a TypeError with the message
    // "first fails" becomes "Error: first fails".
    v8::Local<v8::Value> describe = evaluate(
        "(args) => JSON.stringify(args, (k, v) =>"
        " v instanceof Error ? 'Error: ' + v.message : v)");
    v8::Local<v8::Value> text;
    // An empty handle from either step, or a result that is no string, gives a fixed text, so that
    // a broken message shows up in the comparison of messages instead of ending the test program.
    if (describe.IsEmpty() || !describe.As<v8::Function>()
                                   ->Call(context, v8::Undefined(isolate), 1,
                                          &value)
                                   .ToLocal(&text) ||
        !text->IsString()) {
      return "(undescribable)";
    }
    return *v8::String::Utf8Value(isolate, text);
  }
};

class SandboxedPagesTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    // The delegate is filled in before it is attached to the page below, as its methods use the
    // isolate and the evaluator without checking them.
    delegate_.isolate = isolate();
    delegate_.evaluate = [this](const std::string& script) {
      return RunScript(script);
    };
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    // This choice outlives the fixture, so TearDown has to take it back with an empty path.
    ASSERT_TRUE(content::test::UseRealRendererProgram());
    page_ = content::WebContents::Create();
    FrameMessageDelegate::Set(page_.get(), &delegate_);
    observer_ = std::make_unique<PageObserver>(page_.get());
  }
  void TearDown() override {
    // Detached first, so that no late message reaches a delegate whose isolate is about to go. The
    // base class's TearDown comes last for the same reason.
    FrameMessageDelegate::Set(page_.get(), nullptr);
    // The observer was made for the page, so it goes before the page does.
    observer_.reset();
    page_.reset();
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
    gin::V8Test::TearDown();
  }

  // The answer to the sandbox load request: these preloads, each a
  // source text (or, when it starts with "!", a read error).
  void SetPreloads(const std::vector<std::string>& preloads) {
    std::string list;
    // Builds the inside of a JavaScript array. A second preload "!gone" becomes {preloadPath:
    // '/app/preload-1.js', preloadSrc: null, preloadError: new Error('gone')}; the comma after the
    // last entry adds no element.
    for (size_t i = 0; i < preloads.size(); ++i) {
      const std::string path = "/app/preload-" + std::to_string(i) + ".js";
      // An empty text counts as a preload with an empty source, not as a read error.
      const bool failed = !preloads[i].empty() && preloads[i][0] == '!';
      list += "{preloadPath: " + Quote(path) + ", preloadSrc: " +
              (failed ? "null" : Quote(preloads[i])) + ", preloadError: " +
              (failed ? "new Error(" + Quote(preloads[i].substr(1)) + ")"
                      : "null") +
              "},";
    }
    // The null in front is the unused error slot of the pair. The process facts are made up for
    // the tests; the first one reads FROM_MAIN back through process.env.
    delegate_.sandbox_load =
        "[null, {preloadScripts: [" + list +
        "], process: {arch: 'x64', platform: 'linux', env: {FROM_MAIN: '1'},"
        " version: 'v18', versions: {node: '18'}, execPath: '/app/kestrune'}}]";
  }
  static std::string Quote(const std::string& text) {
    // Makes a single-quoted JavaScript literal. Quotes and backslashes get a backslash in front,
    // so it's becomes 'it\'s'; a newline is written as an escape, since a raw one inside such a
    // literal is a syntax error. Other characters pass unchanged.
    std::string quoted = "'";
    for (char c : text) {
      if (c == '\'' || c == '\\')
        quoted += '\\';
      if (c == '\n') {
        quoted += "\\n";
        continue;
      }
      quoted += c;
    }
    return quoted + "'";
  }

  void Load(const std::string& html) {
    // Each call overwrites the same file. A failed ASSERT here leaves only this helper, and the
    // test that called it runs on.
    const base::FilePath path = dir_.GetPath().Append("page.html");
    ASSERT_TRUE(base::WriteFile(path, html));
    page_->GetController().LoadURL(net::FilePathToFileURL(path));
    ASSERT_TRUE(
        observer_->RunUntil("loaded", [&] { return observer_->loaded(); }));
  }
  bool WaitForTitlePrefix(const std::string& prefix) {
    // rfind from position 0 can match only at the start, so this asks whether the title begins
    // with the prefix. The pages waited for set their title in one step with "done|" in front, so
    // the wait ends on a complete result.
    return observer_->RunUntil(prefix, [&] {
      return base::UTF16ToUTF8(page_->GetTitle()).rfind(prefix, 0) == 0;
    });
  }
  std::string Title() { return base::UTF16ToUTF8(page_->GetTitle()); }

  // Declared first and so destroyed last, after the clients and the page that are used within it.
  content::BrowserTaskEnvironment environment_;
  SandboxedBrowserClient browser_client_;
  // Takes the address of browser_client_, which therefore has to be declared before it and outlive
  // it.
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
  base::ScopedTempDir dir_;
  PreloadDelegate delegate_;
  std::unique_ptr<content::WebContents> page_;
  std::unique_ptr<PageObserver> observer_;
};

TEST_F(SandboxedPagesTest, APreloadRunsWithTheSandboxesModulesAndExposesAnAPI) {
  // The preload gathers what it can see and exposes the findings as facts. The event list is
  // exposed as a function, so that the page reads it at its load event and not as it stood when
  // the preload ran.
  SetPreloads({R"JS(
    const { contextBridge, ipcRenderer } = require('kestrune');
    let fsError;
    try { require('fs'); } catch (e) { fsError = e.message; }
    const events = [];
    process.on('loaded', () => events.push('loaded'));
    process.on('document-end', () => events.push('document-end'));
    contextBridge.exposeInMainWorld('facts', {
      fsError,
      sandboxed: process.sandboxed,
      type: process.type,
      env: process.env.FROM_MAIN,
      timersShared: require('timers') === require('node:timers'),
      emitter: typeof new (require('events'))().on,
      url: require('url').parse('https://a.test/p?q=1').pathname,
      buffer: Buffer.from('hi').toString('base64'),
      kinds: Object.keys(require('kestrune')).join(','),
      ipc: typeof ipcRenderer.send,
      events: () => events.join(','),
    });
  )JS"});
  // The title joins the facts in the order of the expected text below. The last three entries are
  // typeof tests made in the page's own world, not in the preload's.
  Load(R"(<title>start</title><script>
    addEventListener('load', () => {
      const f = window.facts;
      document.title = ['done', f.fsError, f.sandboxed, f.type, f.env,
        f.timersShared, f.emitter, f.url, f.buffer, f.kinds, f.ipc,
        f.events(), typeof require, typeof process,
        typeof Buffer].join('|');
    });
  </script>)");
  ASSERT_TRUE(WaitForTitlePrefix("done|")) << Title();
  // The two bytes of "hi" are aGk= in Base64. Both process events must have fired, in this order,
  // before the page's load event. The three undefined at the end show that require, process and
  // Buffer stayed out of the page.
  EXPECT_EQ(
      "done|module not found: fs|true|renderer|1|true|function|/p|aGk=|"
      "contextBridge,crashReporter,ipcRenderer,nativeImage,webFrame|function|"
      "loaded,document-end|undefined|undefined|undefined",
      Title());
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(SandboxedPagesTest, AFailingPreloadIsReportedAndTheNextOneStillRuns) {
  // One preload for each case: a script that throws, a file that could not be read, and one that
  // works.
  SetPreloads({"throw new TypeError('first fails');", "!ENOENT: no such file",
               "require('kestrune').contextBridge.exposeInMainWorld("
               "'third', 'ran');"});
  Load("<title>start</title><script>addEventListener('load', () => {"
       " document.title = 'done|' + window.third; });</script>");
  ASSERT_TRUE(WaitForTitlePrefix("done|")) << Title();
  EXPECT_EQ("done|ran", Title());
  // The whole list is compared, so an extra message or a changed order fails as well. The load
  // request comes once, ahead of the two reports, and the third preload adds nothing.
  EXPECT_EQ((std::vector<std::string>{
                "sync internal BROWSER_SANDBOX_LOAD",
                "internal BROWSER_PRELOAD_ERROR "
                "[\"/app/preload-0.js\",\"Error: first fails\"]",
                "internal BROWSER_PRELOAD_ERROR "
                "[\"/app/preload-1.js\",\"Error: ENOENT: no such file\"]"}),
            delegate_.messages);
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(SandboxedPagesTest, APageWhoseBrowserEndAnswersNothingStillLoads) {
  // The preloads' synchronous request gets a null reply instead of
  // blocking the renderer; the page runs without them.
  FrameMessageDelegate::Set(page_.get(), nullptr);
  // The inline script runs before the load event that Load waits for, so no further wait for the
  // title follows.
  Load("<title>start</title><script>"
       "document.title = 'ran|' + typeof window.api;</script>");
  EXPECT_EQ("ran|undefined", Title());
  EXPECT_FALSE(page_->IsCrashed());
}

// The page of the security check: from what a sandboxed preload exposed,
// it tries to reach Node, the preload's scope and the framework's
// internals through members, prototypes, accessors, constructor chains,
// results, thrown errors, promise outcomes and toString, and lists each
// reach in its title.
constexpr char kSecurityPreload[] = R"JS(
  const { contextBridge, ipcRenderer } = require('kestrune');
  const secret = 'preload-secret';
  contextBridge.exposeInMainWorld('api', {
    version: 1,
    data: { list: [1, { deep: true }], when: new Date(0) },
    echo: (value) => value,
    make: () => ({ fn: () => 2, nested: { more: [() => 3] } }),
    fails: () => { throw new TypeError('typed'); },
    failsOddly: () => { throw { message: 'odd' }; },
    later: () => Promise.resolve({ v: () => 4 }),
    rejects: () => Promise.reject(new Error('rejected')),
    Cls: class Hidden { constructor() { this.x = 1; } },
    element: document.body,
    send: (channel) => typeof channel === 'string' && ipcRenderer.send(channel),
  });
)JS";

// The function given to probeBridge is true for a global object that is not the page's own or that
// carries one of the framework's names; the pattern names texts that belong to the preload or the
// framework. sawError guards against a probe that finds nothing because it did nothing: it needs
// the thrown TypeError to have been seen, as an Error of the page's own world.
constexpr char kSecurityPage[] = R"(<title>start</title><body><script>
  const probe = probeBridge(window.api, (g) => g !== globalThis ||
    '__kestruneBundle' in g || typeof g.require === 'function' ||
    typeof g.process === 'object' || typeof g.binding === 'object',
    /preload-secret|require|_linkedBinding|kestrune_/);
  // An echoed page function comes back as the page's own function.
  const mine = () => 1;
  if (api.echo(mine) !== mine) probe.reached.push('echo: not unwrapped');
  for (const name of ['require', 'process', 'Buffer', 'binding', 'global',
                      '__kestruneBundle']) {
    if (name in globalThis) probe.reached.push('global ' + name);
  }
  addEventListener('load', async () => {
    await probe.settled;
    const sawError = [...probe.seen].some((v) => v instanceof Error &&
                                                 v.message === 'typed');
    document.title = 'done|' + sawError + '|' + probe.reached.join(';');
  });
</script></body>)";

TEST_F(SandboxedPagesTest, ThePageReachesNothingButWhatThePreloadExposed) {
  SetPreloads({kSecurityPreload});
  // The probe gets a script element of its own in front, so that probeBridge is defined before the
  // page's script calls it.
  Load(std::string("<script>") + test::kContextBridgeProbe + "</script>" +
       kSecurityPage);
  ASSERT_TRUE(WaitForTitlePrefix("done|")) << Title();
  // Nothing after the last bar means an empty list of reaches; on failure the title names each of
  // them.
  EXPECT_EQ("done|true|", Title());
  EXPECT_FALSE(page_->IsCrashed());
}

}  // namespace
}  // namespace kestrune
