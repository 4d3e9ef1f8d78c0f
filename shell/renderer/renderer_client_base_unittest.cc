// The renderer-side set-up of frames on a page-engine frame in this process:
// which contexts the renderer client hears of, the isolated world, context
// ids, the application's schemes, and messages from the browser.
#include "shell/renderer/renderer_client_base.h"

#include <memory>
#include <string>
#include <vector>

#include "base/run_loop.h"
#include "base/test_support/scoped_log_capture.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/web/web_meaningful_layout.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_security_policy.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "content/public/common/scheme_registry.h"
#include "content/public/renderer/render_frame.h"
#include "content/public/renderer/render_frame_observer.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "blink/public/web/web_custom_element.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/js_bundles.h"
#include "shell/common/node_util.h"
#include "shell/common/v8_value_serializer.h"
#include "shell/renderer/frame_setup_observer.h"
#include "shell/renderer/renderer_ipc_service.h"
#include "url/gurl.h"
#include "url/url_util.h"

namespace kestrune {
namespace {

// Writes down the contexts it is told of, by world.
class TestRendererClient : public BaseRendererClient {
 public:
  // The world is found by comparing handles: the frame is asked for its context in world 0 and
  // then in world 999, and whichever equals `context` gives the name. A context that matches
  // neither is logged as "created:other", so an unexpected world shows up in a test's expected log
  // instead of being lost.
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              content::RenderFrame* render_frame) override {
    blink::WebLocalFrame* frame = render_frame->GetWebFrame();
    v8::Isolate* isolate = context->GetIsolate();
    std::string world = "other";
    if (context == frame->GetScriptContextFromWorldId(isolate, 0))
      world = "0";
    else if (context == frame->GetScriptContextFromWorldId(isolate, 999))
      world = "999";
    // The handle passed in is only good for the caller's handle scope. The Global keeps the
    // context, so WillReleaseScriptContext can still recognise it after the frame has moved on to
    // another document.
    contexts_.emplace_back(v8::Global<v8::Context>(isolate, context), world);
    log.push_back("created:" + world);
  }
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame* render_frame) override {
    // Release looks the context up among those recorded at creation and does not ask the frame for
    // its worlds again. A context the client was never told of is therefore logged as
    // "released:unknown".
    std::string world = "unknown";
    for (const auto& [known, name] : contexts_) {
      if (known == context)
        world = name;
    }
    log.push_back("released:" + world);
  }
  // Replaces the base class's version, so no bundle runs in tests that use this client; only the
  // fact and the position of the call are kept.
  void SetupMainWorldOverrides(v8::Local<v8::Context> context,
                               content::RenderFrame* render_frame) override {
    log.push_back("main world overrides");
  }

  // Holds the calls in the order they came. Tests compare it whole or clear it between two loads,
  // so a new kind of entry changes what they must expect.
  std::vector<std::string> log;

 private:
  std::vector<std::pair<v8::Global<v8::Context>, std::string>> contexts_;
};

// The browser's end of a frame's framework interfaces: counts the first
// non-empty layouts reported.
class TestBrowserInterfaces : public blink::AssociatedInterfaceProvider,
                              public mojom::KestruneWebContentsUtility {
 public:
  int first_layouts = 0;

  // blink::AssociatedInterfaceProvider:
  void GetInterface(const std::string& name,
                    mojo::ScopedInterfaceEndpointHandle handle) override {
    // A failed ASSERT returns from this function before the handle is bound, so a request for
    // another interface is dropped after being recorded as a failure.
    ASSERT_EQ(mojom::KestruneWebContentsUtility::Name_, name);
    // Destroying an AssociatedReceiver closes its endpoint, so each one is kept for as long as
    // this object lives. There is one per request, and all of them dispatch to this same object
    // and its one counter.
    receivers_.push_back(
        std::make_unique<mojo::AssociatedReceiver<KestruneWebContentsUtility>>(
            this, mojo::PendingAssociatedReceiver<KestruneWebContentsUtility>(
                      std::move(handle))));
  }
  void CreateEndpointPair(mojo::ScopedInterfaceEndpointHandle* local,
                          mojo::ScopedInterfaceEndpointHandle* remote) override {
    mojo::ScopedInterfaceEndpointHandle::CreatePairOverNewPipe(local, remote);
  }
  using blink::AssociatedInterfaceProvider::GetInterface;

  // mojom::KestruneWebContentsUtility:
  void NotifyFirstNonEmptyLayout() override { ++first_layouts; }
  void UpdateDraggableRegions(
      std::vector<mojom::DraggableRegionPtr> regions) override {}
  void SetTemporaryZoomLevel(double zoom_level) override {}
  void DoGetZoomLevel(DoGetZoomLevelCallback callback) override {
    // Mojo expects a reply callback to be run while its pipe is open, so even this unused method
    // answers, with a fixed 0.
    std::move(callback).Run(0);
  }

 private:
  std::vector<std::unique_ptr<
      mojo::AssociatedReceiver<mojom::KestruneWebContentsUtility>>>
      receivers_;
};

// A frame of the page engine seen as the renderer's frame, telling its
// observers of its contexts as the renderer's frames do.
class FakeRenderFrame : public content::RenderFrame,
                        public blink::TestFrameClient {
 public:
  // The page-engine frame gets `this` as its client, so its callbacks land in the overrides below.
  // The web frame wraps the local frame and must be built second; the initialisers run in the
  // order the members are declared, not in the order written here.
  FakeRenderFrame(v8::Isolate* isolate,
                  bool main_frame,
                  const blink::web_pref::WebPreferences& prefs)
      : main_frame_(main_frame),
        prefs_(prefs),
        local_frame_(std::make_unique<blink::LocalFrame>(isolate, this)),
        web_frame_(std::make_unique<blink::WebLocalFrame>(local_frame_.get())) {}

  ~FakeRenderFrame() override {
    for (content::RenderFrameObserver* observer : observers_)
      observer->OnDestruct();
    // The wrapper was built from a plain pointer to the local frame, so it goes first.
    web_frame_.reset();
    local_frame_.reset();
  }

  // A new document (the initial empty one of a new window when
  // `initial_empty`), told to the observers as the renderer's frames do.
  void Load(const std::string& url, bool initial_empty = false) {
    // The document is replaced before any observer hears of it, so observers that look at the
    // frame from their callbacks find the new URL and the new contexts.
    local_frame_->LoadHTMLString("<title>t</title>", GURL(url));
    // Set before the two rounds of calls below, so that an observer asking whether this is still
    // the initial empty document gets the answer for this load. It is set on every load, which
    // also clears the flag left by an earlier one.
    web_frame_->SetOnInitialEmptyDocument(initial_empty);
    // All observers finish with the cleared window object before the first is told of the document
    // element. Set-up that belongs to the window object is thus over by the time work waiting for
    // the element may start.
    for (content::RenderFrameObserver* observer : observers_)
      observer->DidClearWindowObject();
    for (content::RenderFrameObserver* observer : observers_)
      observer->DidCreateDocumentElement();
  }

  // Runs `source` in the frame's main world; its completion value as text.
  std::string Run(const std::string& source) {
    v8::Isolate* isolate = local_frame_->isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Value> result;
    // World 0 is the main world. A script that throws or does not compile leaves the result empty
    // and yields "<exception>", so the caller's comparison fails with readable text instead of a
    // crash.
    if (!local_frame_->ExecuteScript(0, source).ToLocal(&result))
      return "<exception>";
    v8::Local<v8::Context> context = web_frame_->MainWorldScriptContext();
    v8::Local<v8::String> text;
    // Conversion to text can itself fail, for instance for a Symbol, and so has its own marker.
    // Other values convert as in script: true gives "true" and a missing value gives "undefined".
    if (!result->ToString(context).ToLocal(&text))
      return "<not convertible>";
    return blink::bindings::ToStdString(isolate, text);
  }

  // blink::TestFrameClient:
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              int world_id) override {
    // The page engine's report of a new context is passed on as DidInstallConditionalFeatures, the
    // observer callback that stands for a context being ready for use. The world id goes along
    // unchanged.
    for (content::RenderFrameObserver* observer : observers_)
      observer->DidInstallConditionalFeatures(context, world_id);
  }
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int world_id) override {
    for (content::RenderFrameObserver* observer : observers_)
      observer->WillReleaseScriptContext(context, world_id);
  }

  // content::RenderFrame:
  int GetRoutingID() override { return 1; }
  bool IsMainFrame() override { return main_frame_; }
  blink::WebLocalFrame* GetWebFrame() override { return web_frame_.get(); }
  const blink::web_pref::WebPreferences& GetBlinkPreferences() override {
    return prefs_;
  }
  bool MayNeedEmbedderSetup() override { return true; }
  blink::AssociatedInterfaceRegistry* GetAssociatedInterfaceRegistry()
      override {
    // There is no registry to look interfaces up in. Tests that talk to a frame's service bind its
    // receiver directly, see ServeFrame.
    return nullptr;
  }
  blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces()
      override {
    // The same object is returned on every call, so whatever this frame's observers report ends up
    // in one place that the test can read.
    return &browser;
  }

  TestBrowserInterfaces browser;

 protected:
  void AddObserver(content::RenderFrameObserver* observer) override {
    // The pointers are not owned here. Observers are called in the order in which they were added.
    observers_.push_back(observer);
  }
  void RemoveObserver(content::RenderFrameObserver* observer) override {
    std::erase(observers_, observer);
  }

 private:
  const bool main_frame_;
  // A copy taken at construction. A test must finish its preferences, such as `webview_tag`,
  // before it makes the frame; later changes to its own object have no effect.
  const blink::web_pref::WebPreferences prefs_;
  std::vector<content::RenderFrameObserver*> observers_;
  // Declared before `web_frame_` because the constructor builds the wrapper from it.
  std::unique_ptr<blink::LocalFrame> local_frame_;
  std::unique_ptr<blink::WebLocalFrame> web_frame_;
};

class RendererClientBaseTest : public blink::PageTest {
 protected:
  // The base class goes first because it provides isolate(). The isolate is then made known as the
  // main thread's, for code that asks the page engine for it instead of being handed one.
  void SetUp() override {
    blink::PageTest::SetUp();
    blink::SetMainThreadIsolate(isolate());
  }
  void TearDown() override {
    // Withdrawn before the base class tears down, so the process-wide pointer does not outlast the
    // page environment it came from.
    blink::SetMainThreadIsolate(nullptr);
    blink::PageTest::TearDown();
  }

  // As a member this is in place before any test body makes a client. The 7 is the first half of
  // the context ids expected below, as in "7-1".
  content::ScopedProcessCommandLine command_line_{
      {"kestrune", "--type=renderer", "--renderer-client-id=7"}};
};

// Sets just the two preferences the tests vary by row; everything else keeps its default.
blink::web_pref::WebPreferences Prefs(bool context_isolation,
                                      bool node_integration_in_sub_frames) {
  blink::web_pref::WebPreferences prefs;
  prefs.context_isolation = context_isolation;
  prefs.node_integration_in_sub_frames = node_integration_in_sub_frames;
  return prefs;
}

// Each row gets a fresh client and frame, and the whole log must match, so a report too many fails
// as surely as a missing one. With isolation the rows also fix the order: the isolated world is
// reported first, and only then are the main world's overrides set up.
TEST_F(RendererClientBaseTest, TheClientHearsOfTheWorldThatGetsTheEnvironment) {
  struct Case {
    const char* name;
    bool main_frame;
    bool context_isolation;
    bool sub_frames;
    const char* url;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"isolated main frame", true, true, false, "file:///a.html",
       {"created:999", "main world overrides"}},
      {"plain main frame", true, false, false, "file:///a.html",
       {"created:0"}},
      // A sub-frame without its own integration is set up in its main
      // world (the client then declines, see ShouldLoadPreload) and gets
      // no isolated world.
      {"isolated sub-frame", false, true, false, "file:///a.html",
       {"created:0"}},
      {"integrated isolated sub-frame", false, true, true, "file:///a.html",
       {"created:999", "main world overrides"}},
      // An <iframe> with no document of its own gets nothing at all.
      {"integrated blank sub-frame", false, false, true, "about:blank", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRendererClient client;
    {
      // The inner block ends the frame's life before that of the client, to which the observer
      // below holds a pointer.
      FakeRenderFrame frame(isolate(), c.main_frame,
                            Prefs(c.context_isolation, c.sub_frames));
      // Has to be attached before Load, or it would miss the callbacks for the contexts of the
      // first document.
      new FrameSetupObserver(&frame, &client);
      frame.Load(c.url);
      EXPECT_EQ(c.log, client.log);
      // The world must exist exactly when the frame is isolated and is either a main frame or an
      // integrated sub-frame. The "isolated sub-frame" row has isolation on but both other flags
      // off, so there the lookup in world 999 must come back empty.
      EXPECT_EQ(c.context_isolation && (c.main_frame || c.sub_frames),
                !frame.GetWebFrame()
                     ->GetScriptContextFromWorldId(isolate(), 999)
                     .IsEmpty());
      if (c.context_isolation && (c.main_frame || c.sub_frames)) {
        // The world's info is looked up by id alone, not by frame, so it is only examined in rows
        // that create the world. An origin that serializes to "null" is an opaque one: the world
        // does not share the page's origin.
        const blink::IsolatedWorldInfo* info = blink::GetIsolatedWorldInfo(999);
        ASSERT_TRUE(info);
        EXPECT_EQ("Kestrune Isolated Context", info->human_readable_name);
        EXPECT_EQ("null", info->security_origin.Serialize());
      }
      // The next document releases the contexts of this one; the client
      // hears of those it heard of.
      client.log.clear();
      frame.Load("about:blank");
      std::vector<std::string> released;
      // Derives the expected releases from the row's own log. "created:" is eight characters long,
      // so "created:999" becomes "released:999", while "main world overrides" does not start with
      // it and is passed over.
      for (const std::string& line : c.log) {
        if (line.rfind("created:", 0) == 0)
          released.push_back("released:" + line.substr(8));
      }
      // Guards the iterator arithmetic below, which would run past the end of a shorter log. Only
      // the start of the log is compared, because loading the next document can add reports of its
      // own after the releases.
      ASSERT_LE(released.size(), client.log.size());
      EXPECT_EQ(released, std::vector<std::string>(
                              client.log.begin(),
                              client.log.begin() + released.size()));
    }
  }
}

// No set-up observer is attached here: the client is asked directly about the main world's
// context. The three sub-frame rows without integration differ only in their URL, which shows that
// devtools: and chrome-extension: pages get the environment where a file: page does not.
TEST_F(RendererClientBaseTest, OnlyMainFramesAndIntegratedSubFramesGetPreloads) {
  struct Case {
    bool main_frame;
    bool sub_frames;
    const char* url;
    bool preload;
  };
  const Case cases[] = {
      {true, false, "file:///a.html", true},
      {false, false, "file:///a.html", false},
      {false, true, "file:///a.html", true},
      {false, false, "devtools://devtools/inspector.html", true},
      {false, false, "chrome-extension://abc/page.html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.main_frame ? " main" : " sub"));
    TestRendererClient client;
    FakeRenderFrame frame(isolate(), c.main_frame, Prefs(false, c.sub_frames));
    frame.Load(c.url);
    v8::HandleScope scope(isolate());
    EXPECT_EQ(c.preload,
              client.ShouldLoadPreload(
                  frame.GetWebFrame()->MainWorldScriptContext(), &frame));
  }
}

TEST_F(RendererClientBaseTest, ContextIdsCountUpAndProcessFactsAreReadOnly) {
  TestRendererClient client;
  // Making a client is enough to have it returned by Get(); no separate registration step is
  // needed.
  EXPECT_EQ(&client, BaseRendererClient::Get());
  FakeRenderFrame frame(isolate(), true, Prefs(true, false));
  frame.Load("file:///a.html");
  v8::HandleScope scope(isolate());
  v8::Local<v8::Context> context = frame.GetWebFrame()->MainWorldScriptContext();
  // Object::New creates its object in the entered context, so the context must be entered before
  // the loop.
  v8::Context::Scope context_scope(context);
  std::vector<std::string> seen;
  // Two `process` objects bound by the same client in the same frame still get different ids. The
  // counter belongs to the client and advances on each BindProcess call, giving "7-1" and then
  // "7-2".
  for (int i = 0; i < 2; ++i) {
    v8::Local<v8::Object> process = v8::Object::New(isolate());
    client.BindProcess(isolate(), process, &frame);
    ASSERT_TRUE(context->Global()
                    ->Set(context, v8::String::NewFromUtf8Literal(isolate(), "p"),
                          process)
                    .FromJust());
    // The script tries to overwrite one property and delete another before reading them. In sloppy
    // mode both attempts on read-only properties are ignored silently; had the delete worked,
    // join() would leave an empty field where "true" is expected.
    seen.push_back(frame.Run("p.contextId = 'changed'; delete p.isMainFrame;"
                       "[p.contextId, p.isMainFrame, p.contextIsolated].join()"));
  }
  EXPECT_EQ((std::vector<std::string>{"7-1,true,true", "7-2,true,true"}), seen);
}

TEST_F(RendererClientBaseTest, TheApplicationsSchemesAreRegistered) {
  // Scheme lists belong to the whole process. This object covers the url library's lists for the
  // length of the test, and the page engine's policy is reset by hand here and again at the end.
  url::ScopedSchemeRegistryForTests url_schemes;
  blink::WebSecurityPolicy::ResetForTesting();
  // Takes the place of the fixture's command line and must exist before the client, whose
  // constructor reads the list switches. The stray spaces and commas are deliberate: " kst-app
  // ,,kst-std" has to yield just "kst-app" and "kst-std".
  content::ScopedProcessCommandLine command_line(
      {"kestrune", "--standard-schemes= kst-app ,,kst-std",
       "--secure-schemes=kst-app", "--cors-schemes=kst-app,",
       "--fetch-schemes=kst-fetch", "--service-worker-schemes=kst-sw",
       "--bypasscsp-schemes=kst-csp", "--code-cache-schemes=kst-cache",
       "--streaming-schemes=kst-media"});
  TestRendererClient client;
  client.RenderThreadStarted();

  EXPECT_EQ((std::vector<std::string>{"kst-app", "kst-std"}),
            url::GetRegisteredStandardSchemes());
  // Shows that registration reaches URL parsing: a standard scheme has its host lowercased and its
  // dot segments resolved, so "HOST/a/../b" becomes "host/b".
  EXPECT_EQ("kst-app://host/b", GURL("kst-app://HOST/a/../b").spec());
  // Counts instead of searching, so that a scheme registered twice, say once by the constructor
  // and again at thread start, would fail.
  EXPECT_EQ(1, std::count(url::GetSecureSchemes().begin(),
                          url::GetSecureSchemes().end(), "kst-app"));
  EXPECT_EQ(1, std::count(url::GetCorsEnabledSchemes().begin(),
                          url::GetCorsEnabledSchemes().end(), "kst-app"));
  EXPECT_TRUE(content::GetSchemeRegistry().Contains(
      content::SchemeList::kServiceWorker, "kst-sw"));

  using Policy = blink::WebSecurityPolicy;
  struct Case {
    const char* scheme;
    bool (*has)(std::string_view);
  };
  // The "kst-" rows each come from one switch above. The "file" and "chrome-extension" rows appear
  // in no switch, so those grants must come from the client itself.
  const Case granted[] = {
      {"kst-fetch", &Policy::ShouldURLSchemeSupportFetchAPI},
      {"kst-sw", &Policy::ShouldURLSchemeAllowServiceWorkers},
      {"kst-csp", &Policy::ShouldURLSchemeBypassContentSecurityPolicy},
      {"kst-cache", &Policy::ShouldURLSchemeUseCodeCacheWithHashing},
      {"kst-media", &Policy::ShouldURLSchemeStreamMedia},
      {"file", &Policy::ShouldURLSchemeSupportFetchAPI},
      {"file", &Policy::ShouldURLSchemeAllowServiceWorkers},
      {"chrome-extension", &Policy::ShouldURLSchemeSupportFetchAPI},
      {"chrome-extension", &Policy::ShouldTreatURLSchemeAsFirstPartyWhenTopLevel},
      {"chrome-extension", &Policy::ShouldURLSchemeBypassContentSecurityPolicy},
  };
  for (const Case& c : granted)
    EXPECT_TRUE(c.has(c.scheme)) << c.scheme;
  // The grants do not spill over into each other. "kst-app" is standard, secure and CORS-enabled
  // but was not in the fetch list, and "file" gets fetch without the bypass of content security
  // policy.
  EXPECT_FALSE(Policy::ShouldURLSchemeSupportFetchAPI("kst-app"));
  EXPECT_FALSE(Policy::ShouldURLSchemeBypassContentSecurityPolicy("file"));

  // The embedder's element names are its own from now on.
  EXPECT_EQ("<exception: Uncaught SyntaxError: Failed to execute 'define' on "
            "'CustomElementRegistry': \"browserplugin\" is not a valid custom "
            "element name>",
            Run("customElements.define('browserplugin', "
                "class extends HTMLElement {})"));
  // The policy has no scoped guard like the url lists and the command line, so it is put back by
  // hand for the tests that follow.
  blink::WebSecurityPolicy::ResetForTesting();
}

TEST_F(RendererClientBaseTest, AWindowOpenedByScriptWaitsForItsRealPage) {
  FakeRenderFrame opener(isolate(), true, Prefs(false, false));
  opener.Load("file:///opener.html");
  for (const char* first_url : {"file:///opened.html", "about:blank"}) {
    SCOPED_TRACE(first_url);
    const bool waits = GURL(first_url) != GURL("about:blank");
    TestRendererClient client;
    FakeRenderFrame frame(isolate(), true, Prefs(false, false));
    // The opener must be set before the first load, since the decision to wait is made during that
    // load's callbacks.
    frame.GetWebFrame()->SetOpener(opener.GetWebFrame());
    new FrameSetupObserver(&frame, &client);
    frame.Load(first_url, /*initial_empty=*/true);
    EXPECT_EQ(waits ? std::vector<std::string>{}
                    : std::vector<std::string>{"created:0"},
              client.log);
    // The real page: its window object is cleared in a new document.
    client.log.clear();
    frame.Load("file:///opened.html");
    // Only the last entry is compared. In the about:blank round the first context was already
    // reported, so its release may be logged ahead of the new "created:0".
    EXPECT_EQ((std::vector<std::string>{"created:0"}),
              std::vector<std::string>(client.log.end() - 1, client.log.end()));
  }
}

TEST_F(RendererClientBaseTest, OnlyTheFirstNonEmptyLayoutIsReported) {
  TestRendererClient client;
  FakeRenderFrame frame(isolate(), false, Prefs(false, false));
  // The pointer is kept because this test calls the observer's layout callback itself;
  // FakeRenderFrame does not forward layouts.
  auto* observer = new FrameSetupObserver(&frame, &client);
  frame.Load("file:///a.html");
  for (blink::WebMeaningfulLayout layout :
       {blink::WebMeaningfulLayout::kFinishedParsing,
        blink::WebMeaningfulLayout::kVisuallyNonEmpty,
        blink::WebMeaningfulLayout::kFinishedLoading}) {
    // Of the three kinds only kVisuallyNonEmpty may be reported. The other two come before and
    // after it, so reporting on either would raise the count above 1.
    observer->DidMeaningfulLayout(layout);
  }
  // The report travels over a message pipe and is only counted once the loop has delivered it.
  base::RunLoop().RunUntilIdle();
  // Sub-frames report theirs too; the browser decides which one counts.
  EXPECT_EQ(1, frame.browser.first_layouts);
}

// The isolated-world bundle of pages with <webview>, standing in for the
// real one: it defines the element through the hook it is given.
const JsBundle* WebViewBundleLookup(std::string_view id) {
  // Static, like the bundle below, because the caller receives a pointer and reads the source
  // after this function has returned.
  static const char kSource[] =
      "isolatedApi.allowGuestViewElementDefinition(window, () => {"
      "  customElements.define('webview', class extends HTMLElement {});"
      "});";
  // The length leaves out the terminating null of the string literal, which is not part of the
  // script.
  static const JsBundle kBundle = {"kestrune/js2c/isolated_bundle", kSource,
                                   sizeof(kSource) - 1};
  // Any other bundle id gets null, so this lookup supplies nothing but the isolated-world bundle.
  return id == kBundle.id ? &kBundle : nullptr;
}

TEST_F(RendererClientBaseTest, OnlyWebViewPagesRunTheIsolatedWorldBundle) {
  util::ScopedJsBundleLookupForTesting lookup(&WebViewBundleLookup);
  // Custom element names normally need a hyphen, so customElements.define() would refuse "webview"
  // unless it was first listed as one of the embedder's names.
  blink::WebCustomElement::AddEmbedderCustomElementName("webview");
  for (bool webview_tag : {false, true}) {
    SCOPED_TRACE(webview_tag);
    blink::web_pref::WebPreferences prefs = Prefs(true, false);
    // Both rounds are isolated main frames with the same bundle on offer; this preference is the
    // only difference, so it alone decides whether the element gets defined.
    prefs.webview_tag = webview_tag;
    FakeRenderFrame frame(isolate(), true, prefs);
    // The real client (not the recording one) runs the bundle.
    class Client : public BaseRendererClient {
      void DidCreateScriptContext(v8::Local<v8::Context>,
                                  content::RenderFrame*) override {}
      void WillReleaseScriptContext(v8::Local<v8::Context>,
                                    content::RenderFrame*) override {}
    } client;
    new FrameSetupObserver(&frame, &client);
    frame.Load("file:///a.html");
    // Asked in the main world, so "true" means the definition reached the page's own registry.
    EXPECT_EQ(webview_tag ? "true" : "false",
              frame.Run("customElements.get('webview') !== undefined"));
  }
}

// An isolated-world bundle that writes down what it got of the webview
// internals.
const JsBundle* GuestViewInternalBundleLookup(std::string_view id) {
  // The `internal &&` guards keep the script from throwing when nothing was passed, so the result
  // would still show what is missing. The last two checks compare against this world's own
  // Object.prototype and Function, which an object handed over directly from another world would
  // not match.
  static const char kSource[] =
      "const internal = isolatedApi.guestViewInternal;"
      "window.got = [typeof internal, internal && internal.call(),"
      "  internal && Object.getPrototypeOf(internal) === Object.prototype,"
      "  internal && internal.call.constructor === Function].join('|');";
  static const JsBundle kBundle = {"kestrune/js2c/isolated_bundle", kSource,
                                   sizeof(kSource) - 1};
  return id == kBundle.id ? &kBundle : nullptr;
}

TEST_F(RendererClientBaseTest, TheWebViewInternalsReachTheMainWorldAsCopies) {
  util::ScopedJsBundleLookupForTesting lookup(&GuestViewInternalBundleLookup);
  blink::web_pref::WebPreferences prefs = Prefs(true, false);
  prefs.webview_tag = true;
  FakeRenderFrame frame(isolate(), true, prefs);
  // Stores the internals in the isolated world as its set-up does.
  class Client : public BaseRendererClient {
    // Runs for the isolated world's context, which is reported before the main world's overrides
    // are set up. The internals are therefore already stored when the bundle asks for them.
    void DidCreateScriptContext(v8::Local<v8::Context> context,
                                content::RenderFrame*) override {
      v8::Isolate* isolate = context->GetIsolate();
      v8::Context::Scope scope(context);
      // The value is the script's last expression, an object whose function reads a global that
      // exists only in this world. Its answer thus tells in which world the function runs:
      // "isolated number" here, "isolated undefined" in the page's.
      v8::Local<v8::Value> internal =
          v8::Script::Compile(
              context, v8::String::NewFromUtf8Literal(
                           isolate,
                           "globalThis.isolatedOnly = 1;"
                           "({call: () => 'isolated ' + typeof isolatedOnly})"))
              .ToLocalChecked()
              ->Run(context)
              .ToLocalChecked();
      // Private::ForApi returns the same key for the same name throughout the isolate, so other
      // code finds the value by that name while page script cannot see the property.
      context->Global()
          ->SetPrivate(context,
                       v8::Private::ForApi(
                           isolate, v8::String::NewFromUtf8Literal(
                                        isolate, "guestViewInternal")),
                       internal)
          .Check();
    }
    void WillReleaseScriptContext(v8::Local<v8::Context>,
                                  content::RenderFrame*) override {}
  } client;
  new FrameSetupObserver(&frame, &client);
  frame.Load("file:///a.html");
  // The page world's own object, whose function runs in the isolated one.
  EXPECT_EQ("object|isolated number|true|true", frame.Run("window.got"));
  // The page can call the function but still does not see the isolated world's globals.
  EXPECT_EQ("undefined", frame.Run("typeof isolatedOnly"));
}

// Sets the hidden ipcNative of `context`'s global to an object whose
// onMessage records its calls in `window.calls`.
void InstallIpcNative(v8::Isolate* isolate, v8::Local<v8::Context> context) {
  // Entered so that the script's objects belong to this context. Each installation starts
  // `window.calls` afresh and stays with this one context, so it has to be repeated after a new
  // document.
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> ipc_native =
      v8::Script::Compile(
          context,
          v8::String::NewFromUtf8Literal(
              isolate,
              "window.calls = [];"
              "({onMessage(internal, channel, ports, args) {"
              "  calls.push([internal, channel, ports.length,"
              "              JSON.stringify(args)].join(' '));"
              "}})"))
          .ToLocalChecked()
          ->Run(context)
          .ToLocalChecked();
  ASSERT_TRUE(context->Global()
                  ->SetPrivate(context,
                               v8::Private::ForApi(
                                   isolate, v8::String::NewFromUtf8Literal(
                                                isolate, "ipcNative")),
                               ipc_native)
                  .FromJust());
}

mojo::CloneableMessage Serialized(v8::Isolate* isolate,
                                  v8::Local<v8::Context> context,
                                  const char* source) {
  // `source` is run as a script and its completion value is serialized. An object literal
  // therefore needs parentheses, as in "({a: [1]})", or its braces would be read as a block.
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> value =
      v8::Script::Compile(context,
                          v8::String::NewFromUtf8(isolate, source).ToLocalChecked())
          .ToLocalChecked()
          ->Run(context)
          .ToLocalChecked();
  mojo::CloneableMessage message;
  EXPECT_TRUE(SerializeV8Value(isolate, value, &message));
  return message;
}

// The browser's end of a new RendererIpcService of `frame`, made (as the
// renderer makes it) before the frame has a document.
mojo::AssociatedRemote<mojom::KestruneRenderer> ServeFrame(
    FakeRenderFrame* frame,
    BaseRendererClient* client) {
  auto* service = new RendererIpcService(frame, client);
  mojo::AssociatedRemote<mojom::KestruneRenderer> remote;
  // The dedicated receiver brings its own pipe, so this associated interface can be used without
  // another interface to travel with.
  service->BindTo(remote.BindNewEndpointAndPassDedicatedReceiver());
  return remote;
}

int CountLogged(base::test::ScopedLogCapture& log, const std::string& text) {
  int count = 0;
  // Matches by substring, so the rest of a log line does not matter, and counts a message once
  // however often the text occurs in it.
  for (const auto& message : log.Take())
    count += message.text.find(text) != std::string::npos;
  return count;
}

TEST_F(RendererClientBaseTest, MessagesWaitForTheDocumentElementAndKeepOrder) {
  TestRendererClient client;
  FakeRenderFrame frame(isolate(), true, Prefs(false, false));
  mojo::AssociatedRemote<mojom::KestruneRenderer> remote =
      ServeFrame(&frame, &client);
  v8::HandleScope scope(isolate());
  // This context belongs to the frame before its first load and is used only to serialize. The
  // messages hold serialized data, so they outlive it when the page replaces it.
  v8::Local<v8::Context> context = frame.GetWebFrame()->MainWorldScriptContext();
  remote->Message(false, "first", Serialized(isolate(), context, "[1, 'a']"));
  remote->Message(true, "second", Serialized(isolate(), context, "[{x: 2}]"));
  // Gives both messages the chance to arrive while there is no document element yet. Without this
  // turn of the loop the test would not show that the service holds them back.
  base::RunLoop().RunUntilIdle();

  // The document element comes with the page; only then do they arrive.
  frame.Load("file:///a.html");
  // The load made a new context. The stub must go into this one, and before the loop runs again,
  // because the waiting messages are expected to find it when they are handed over.
  context = frame.GetWebFrame()->MainWorldScriptContext();
  InstallIpcNative(isolate(), context);
  base::RunLoop().RunUntilIdle();
  // Sent after the waiting has ended, so it takes the direct path and must still come after the
  // two that were held.
  remote->Message(false, "third", Serialized(isolate(), context, "[]"));
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ("false first 0 [1,\"a\"]|true second 0 [{\"x\":2}]|"
            "false third 0 []",
            frame.Run("calls.join('|')"));
}

TEST_F(RendererClientBaseTest, MessagesToALoadedPage) {
  TestRendererClient client;
  FakeRenderFrame frame(isolate(), true, Prefs(false, false));
  mojo::AssociatedRemote<mojom::KestruneRenderer> remote =
      ServeFrame(&frame, &client);
  frame.Load("file:///a.html");
  v8::HandleScope scope(isolate());
  v8::Local<v8::Context> context = frame.GetWebFrame()->MainWorldScriptContext();

  // Without the bundles' ipcNative each message is logged and dropped.
  base::test::ScopedLogCapture log;
  // Two messages instead of one: the second log entry proves that the first failure did not close
  // the connection.
  for (int i = 0; i < 2; ++i)
    remote->Message(false, "ch", Serialized(isolate(), context, "[]"));
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(2, CountLogged(log, "Attempted to get the 'ipcNative' object "
                                "but it was missing"));

  // Still serving. A port message carries its one value as the argument
  // list, and its channels as the page's ports.
  InstallIpcNative(isolate(), context);
  auto port_message = [&](const char* value, bool with_port) {
    mojo::TransferableMessage message;
    // Assigns only the part a TransferableMessage inherits from CloneableMessage, the serialized
    // value; its list of ports stays empty until one is added below.
    static_cast<mojo::CloneableMessage&>(message) =
        Serialized(isolate(), context, value);
    if (with_port) {
      mojo::MessagePortDescriptorPair pair;
      // One end is enough, since the page's stub records only how many ports came and nothing is
      // sent through them.
      message.ports.push_back(pair.TakePort0());
    }
    return message;
  };
  remote->Message(false, "later", Serialized(isolate(), context, "['ok']"));
  remote->ReceivePortMessage("with-port", port_message("'carried'", true));
  remote->ReceivePortMessage("plain", port_message("({a: [1]})", false));
  base::RunLoop().RunUntilIdle();
  // The bare value 'carried' arrives as the one-element list ["carried"], whereas 'later' was sent
  // as a list already and is not wrapped again. Port messages are delivered as not internal, hence
  // the "false" in front of them.
  EXPECT_EQ("false later 0 [\"ok\"]|false with-port 1 [\"carried\"]|"
            "false plain 0 [{\"a\":[1]}]",
            frame.Run("calls.join('|')"));
}

}  // namespace
}  // namespace kestrune
