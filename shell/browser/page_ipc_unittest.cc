// A page's framework messages in a real renderer with Node integration:
// what reaches the browser end of its frame, the replies it gets, and the
// messages the browser sends into the page. Values travel as the
// framework's structured clones and come back equal.
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "net/base/filename_util.h"
#include "shell/browser/api/kestrune_api_ipc_handler.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/common/api/api.mojom.h"

namespace kestrune {
namespace {

using content::test::PageObserver;

mojo::CloneableMessage Copy(const mojo::CloneableMessage& message) {
  mojo::CloneableMessage copy;
  copy.encoded_message = message.encoded_message;
  copy.sender_agent_cluster_id = message.sender_agent_cluster_id;
  return copy;
}

class NodeIntegratedBrowserClient : public KestruneBrowserClient {
 public:
  void OverrideWebkitPrefs(content::WebContents* web_contents,
                           blink::web_pref::WebPreferences* prefs) override {
    KestruneBrowserClient::OverrideWebkitPrefs(web_contents, prefs);
    prefs->node_integration = node_integration;
  }
  bool node_integration = true;
};

// Writes down each message; "stash" keeps its bytes, which later answer
// "echo" invocations; synchronous messages get their own arguments back.
class RecordingDelegate : public FrameMessageDelegate {
 public:
  void Message(bool internal, const std::string& channel,
               mojo::CloneableMessage arguments,
               content::RenderFrameHost* sender) override {
    Record("message", internal, channel, sender);
    if (channel == "stash")
      stash = std::move(arguments);
    else
      last = std::move(arguments);
  }
  void Invoke(bool internal, const std::string& channel,
              mojo::CloneableMessage arguments, InvokeCallback callback,
              content::RenderFrameHost* sender) override {
    // Every loaded page's main frame asks for its preferences, for the
    // developer's security warnings: not what the tests send.
    if (internal && channel == "BROWSER_GET_LAST_WEB_PREFERENCES") {
      std::move(callback).Run(Copy(stash));
      return;
    }
    Record("invoke", internal, channel, sender);
    std::move(callback).Run(Copy(stash));
  }
  void ReceivePostMessage(const std::string& channel,
                          mojo::TransferableMessage message,
                          content::RenderFrameHost* sender) override {
    Record("post " + std::to_string(message.ports.size()), false, channel,
           sender);
  }
  void MessageSync(bool internal, const std::string& channel,
                   mojo::CloneableMessage arguments,
                   MessageSyncCallback callback,
                   content::RenderFrameHost* sender) override {
    // Every page's start asks for its preload scripts: answered as none.
    if (internal && channel == "BROWSER_NONSANDBOX_LOAD") {
      std::move(callback).Run(std::move(arguments));
      return;
    }
    Record("sync", internal, channel, sender);
    std::move(callback).Run(std::move(arguments));
  }
  void MessageHost(const std::string& channel, mojo::CloneableMessage arguments,
                   content::RenderFrameHost* sender) override {
    Record("host", false, channel, sender);
  }

  void Record(const std::string& kind, bool internal,
              const std::string& channel, content::RenderFrameHost* sender) {
    log.push_back(kind + (internal ? " internal " : " ") + channel +
                  (sender && sender->IsInPrimaryMainFrame() ? " main" : ""));
  }

  std::vector<std::string> log;
  mojo::CloneableMessage stash;
  mojo::CloneableMessage last;
};

class PageIpcTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(content::test::UseRealRendererProgram());
    page_ = content::WebContents::Create();
    FrameMessageDelegate::Set(page_.get(), &delegate_);
    observer_ = std::make_unique<PageObserver>(page_.get());
  }
  void TearDown() override {
    FrameMessageDelegate::Set(page_.get(), nullptr);
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
  }

  void Load(const std::string& script) {
    const base::FilePath path = dir_.GetPath().Append("page.html");
    ASSERT_TRUE(base::WriteFile(path, "<title>start</title><script>" + script +
                                          "</script>"));
    page_->GetController().LoadURL(net::FilePathToFileURL(path));
    ASSERT_TRUE(observer_->RunUntil("loaded", [&] { return observer_->loaded(); }));
  }
  bool WaitForTitle(const std::u16string& title) {
    return observer_->RunUntil(base::UTF16ToUTF8(title),
                               [&] { return page_->GetTitle() == title; });
  }

  content::BrowserTaskEnvironment environment_;
  NodeIntegratedBrowserClient browser_client_;
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
  base::ScopedTempDir dir_;
  RecordingDelegate delegate_;
  std::unique_ptr<content::WebContents> page_;
  std::unique_ptr<PageObserver> observer_;
};

// One value of each kind the serializer must keep.
constexpr char kValue[] =
    "const value = {nested: {list: [1, 'two', null, undefined, {deep: true}]},"
    " bytes: new Uint8Array([1, 2, 255]), when: new Date(86400000),"
    " map: new Map([['k', new Set([1, 2])]]), error: new RangeError('bad'),"
    " big: 2n ** 70n};"
    "const { isDeepStrictEqual } = require('util');"
    "const { ipcRenderer } = require('kestrune');"
    "const { ipc } = process._linkedBinding('kestrune_renderer_ipc');";

TEST_F(PageIpcTest, ValuesMakeTheRoundTripInEveryFormOfMessage) {
  Load(std::string(kValue) +
       // The answer of the next invoke, made by the page's own serializer.
       "ipc.send(false, 'stash', {result: value});"
       "ipcRenderer.send('one-way', value);"
       "const synced = ipcRenderer.sendSync('sync', value, 'second');"
       "const parts = [isDeepStrictEqual(synced, [value, 'second']),"
       "  synced[0].error instanceof RangeError, synced[0].error.message];"
       "let transferError;"
       "try { ipcRenderer.postMessage('post', value, {}); }"
       " catch (e) { transferError = e.message; }"
       "ipcRenderer.postMessage('post', value);"
       "ipcRenderer.postMessage('post', value, []);"
       "ipcRenderer.sendToHost('host', 1);"
       "ipcRenderer.invoke('echo', 1).then((result) => {"
       "  document.title = [...parts, isDeepStrictEqual(result, value),"
       "    transferError].join('|');"
       "});");
  ASSERT_TRUE(WaitForTitle(u"true|true|bad|true|Invalid value for transfer"));
  EXPECT_EQ((std::vector<std::string>{
                "message stash main", "message one-way main", "sync sync main",
                "post 0 post main", "post 0 post main", "host host main",
                "invoke echo main"}),
            delegate_.log);
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(PageIpcTest, TheBrowsersMessagesReachOnlyTheListenersOfTheirKind) {
  // The page hands the browser a value to send back to it, once flagged
  // internal (the application's listener must not hear it) and once not.
  Load(std::string(kValue) +
       "ipcRenderer.on('to-page', (event, ...args) => {"
       "  document.title = [event.sender === ipcRenderer, event.ports.length,"
       "    args.length, isDeepStrictEqual(args[0], value)].join('|');"
       "});"
       "ipcRenderer.send('give', value);");
  ASSERT_TRUE(observer_->RunUntil(
      "message", [&] { return !delegate_.log.empty(); }));
  mojo::AssociatedRemote<mojom::KestruneRenderer> renderer;
  page_->GetPrimaryMainFrame()->GetRemoteAssociatedInterfaces()->GetInterface(
      &renderer);
  renderer->Message(true, "to-page", Copy(delegate_.last));
  renderer->Message(false, "to-page", Copy(delegate_.last));
  ASSERT_TRUE(WaitForTitle(u"true|0|1|true"));
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(PageIpcTest, AForgedMessageEndsOnlyItsOwnRenderer) {
  Load("const forgery = require('" KESTRUNE_RENDERER_FORGERY "');"
       "require('kestrune').ipcRenderer.send('before');"
       "addEventListener('load', () =>"
       "  setTimeout(() => forgery.sendMalformedMessage(), 50));");
  ASSERT_TRUE(observer_->RunUntil("crashed", [&] { return page_->IsCrashed(); }));
  EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED,
            page_->GetCrashedStatus());
  EXPECT_EQ((std::vector<std::string>{"message before main"}), delegate_.log);

  // The browser goes on: the next page works in a new renderer.
  observer_->Clear();
  Load("require('kestrune').ipcRenderer.send('after');");
  ASSERT_TRUE(observer_->RunUntil(
      "message", [&] { return delegate_.log.size() == 2; }));
  EXPECT_EQ("message after main", delegate_.log[1]);
  EXPECT_FALSE(page_->IsCrashed());
}

TEST_F(PageIpcTest, OnlyPagesWithApplicationCodeMayUseTheClipboardRequest) {
  // The request of a page with Node reaches the browser; the page asks
  // again on each "again" message.
  Load("const { ipc } = process._linkedBinding('kestrune_renderer_ipc');"
       "const ask = () => ipc.sendSync(true, 'BROWSER_CLIPBOARD_SYNC',"
       "  ['readText']);"
       "ask();"
       "require('kestrune').ipcRenderer.on('again', ask);"
       "ipc.send(false, 'no-arguments', []);");
  ASSERT_TRUE(observer_->RunUntil(
      "request", [&] { return delegate_.log.size() == 2; }));
  EXPECT_EQ("sync internal BROWSER_CLIPBOARD_SYNC main", delegate_.log[0]);

  // The same request from a renderer whose page runs no application code
  // (it claims a Node the page does not have) is forged: only it ends.
  browser_client_.node_integration = false;
  page_->OnWebPreferencesChanged();
  mojo::AssociatedRemote<mojom::KestruneRenderer> renderer;
  page_->GetPrimaryMainFrame()->GetRemoteAssociatedInterfaces()->GetInterface(
      &renderer);
  renderer->Message(false, "again", Copy(delegate_.last));
  ASSERT_TRUE(observer_->RunUntil("crashed", [&] { return page_->IsCrashed(); }));
  EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED,
            page_->GetCrashedStatus());
  EXPECT_EQ(2u, delegate_.log.size());
}

}  // namespace
}  // namespace kestrune
