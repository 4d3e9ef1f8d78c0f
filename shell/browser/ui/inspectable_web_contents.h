#ifndef SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_H_
#define SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/devtools_agent_host.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/ui/devtools_embedder_message_dispatcher.h"
#include "ui/gfx/geometry/rect.h"

class PrefRegistrySimple;
class PrefService;

namespace content {
class WebContents;
}

namespace kestrune {

class InspectableWebContentsView;

// Requests of the DevTools front end that the page's script object
// carries out.
class InspectableWebContentsDelegate {
 public:
  virtual ~InspectableWebContentsDelegate() = default;
  virtual void DevToolsReloadPage() {}
  virtual void DevToolsSaveToFile(const std::string& url,
                                  const std::string& content,
                                  bool save_as) {}
  virtual void DevToolsAppendToFile(const std::string& url,
                                    const std::string& content) {}
  virtual void DevToolsRequestFileSystems() {}
  virtual void DevToolsAddFileSystem(const std::string& type,
                                     const std::string& path) {}
  virtual void DevToolsRemoveFileSystem(const std::string& path) {}
  virtual void DevToolsIndexPath(int request_id,
                                 const std::string& path,
                                 const std::string& excluded_folders) {}
  virtual void DevToolsOpenInNewTab(const std::string& url) {}
  virtual void DevToolsStopIndexing(int request_id) {}
  virtual void DevToolsSearchInPath(int request_id,
                                    const std::string& path,
                                    const std::string& query) {}
  virtual void DevToolsSetEyeDropperActive(bool active) {}
};

// The DevTools host of one page: it makes the front end's page on demand,
// connects it to the page's protocol agent, answers the front end's
// embedder messages and keeps the DevTools window's bounds, zoom and the
// front end's settings in the page's session preferences.
class InspectableWebContents
    : public content::DevToolsAgentHostClient,
      public content::WebContentsObserver,
      public content::WebContentsDelegate,
      public DevToolsEmbedderMessageDispatcher::Delegate {
 public:
  using DispatchCallback = DevToolsEmbedderMessageDispatcher::DispatchCallback;
  static constexpr char kBoundsPref[] = "kestrune.devtools.bounds";
  static constexpr char kZoomPref[] = "kestrune.devtools.zoom";
  static constexpr char kPreferencesPref[] = "kestrune.devtools.preferences";
  // Protocol messages at least this long reach the front end in pieces.
  static constexpr size_t kMaxMessageChunkSize = 33554432;

  static void RegisterPrefs(PrefRegistrySimple* registry);

  // The window bounds kept in `stored` (the bounds preference's value),
  // made whole and put on a display: `displays` are the displays' bounds
  // and `fallback` the one to centre on when none holds the corner.
  static gfx::Rect RestoreBounds(const base::Value& stored,
                                 const std::vector<gfx::Rect>& displays,
                                 const gfx::Rect& fallback);
  // The zoom level one preset step in (or out) from `level`; the same
  // level at either end or off the presets.
  static double StepZoomLevel(double level, bool zoom_in);
  // The front-end calls that carry `message`: one dispatchMessage, or
  // dispatchMessageChunk pieces with the total size on the first.
  struct FrontEndCall {
    std::string method;
    std::string piece;
    std::optional<std::string> size;
  };
  static std::vector<FrontEndCall> SplitProtocolMessage(
      const std::string& message);
  // The host whose front end is shown in `devtools_contents`, or null.
  static InspectableWebContents* FromDevToolsWebContents(
      content::WebContents* devtools_contents);

  InspectableWebContents(content::WebContents* inspected,
                         PrefService* pref_service,
                         bool is_guest);
  InspectableWebContents(const InspectableWebContents&) = delete;
  InspectableWebContents& operator=(const InspectableWebContents&) = delete;
  ~InspectableWebContents() override;

  void SetDelegate(InspectableWebContentsDelegate* delegate) {
    delegate_ = delegate;
  }
  InspectableWebContentsDelegate* GetDelegate() const { return delegate_; }
  InspectableWebContentsView* GetView() const { return view_.get(); }
  content::WebContents* GetWebContents() const { return inspected_; }
  content::WebContents* GetDevToolsWebContents() const;
  bool IsGuest() const { return is_guest_; }

  void SetDockState(const std::string& state);
  const std::string& dock_state() const { return dock_state_; }
  bool can_dock() const { return can_dock_; }
  void SetDevToolsTitle(const std::u16string& title);
  std::u16string GetDevToolsTitle();
  void SetDevToolsWebContents(content::WebContents* devtools);
  void ShowDevTools(bool activate);
  void CloseDevTools();
  bool IsDevToolsViewShowing();
  void AttachToAgentHost(scoped_refptr<content::DevToolsAgentHost> host);
  void Detach();
  content::DevToolsAgentHost* agent_host() const { return agent_host_.get(); }
  // Forgets the inspected page (it is going away).
  void ReleaseWebContents();

  gfx::Rect GetDevToolsBounds() const { return devtools_bounds_; }
  void SaveDevToolsBounds(const gfx::Rect& bounds);
  double GetDevToolsZoomLevel() const;
  void UpdateDevToolsZoomLevel(double level);

  // Calls `object`.`method`(args...) in the front end's main frame; an
  // absent value ends the list.
  void CallFrontEndMethod(const std::string& object,
                          const std::string& method,
                          const base::Value* arg1 = nullptr,
                          const base::Value* arg2 = nullptr,
                          const base::Value* arg3 = nullptr);
  // One embedder message of the front end, parsed.
  void HandleMessageFromDevToolsFrontend(base::Value::Dict message);

  // content::DevToolsAgentHostClient:
  void DispatchProtocolMessage(content::DevToolsAgentHost* agent_host,
                               base::span<const uint8_t> message) override;
  void AgentHostClosed(content::DevToolsAgentHost* agent_host) override;

  // DevToolsEmbedderMessageDispatcher::Delegate:
  void ActivateWindow() override;
  void CloseWindow() override;
  void LoadCompleted() override;
  void SetInspectedPageBounds(const gfx::Rect& rect) override;
  void InspectElementCompleted() override {}
  void InspectedURLChanged(const std::string& url) override;
  void SetIsDocked(DispatchCallback callback, bool is_docked) override;
  void OpenInNewTab(const std::string& url) override;
  void ShowItemInFolder(const std::string& file_system_path) override;
  void SaveToFile(const std::string& url,
                  const std::string& content,
                  bool save_as) override;
  void AppendToFile(const std::string& url,
                    const std::string& content) override;
  void RequestFileSystems() override;
  void AddFileSystem(const std::string& type) override;
  void RemoveFileSystem(const std::string& file_system_path) override;
  void UpgradeDraggedFileSystemPermissions(const std::string&) override {}
  void IndexPath(int index_request_id,
                 const std::string& file_system_path,
                 const std::string& excluded_folders) override;
  void LoadNetworkResource(DispatchCallback callback,
                           const std::string& url,
                           const std::string& headers,
                           int stream_id) override;
  void StopIndexing(int index_request_id) override;
  void SearchInPath(int search_request_id,
                    const std::string& file_system_path,
                    const std::string& query) override;
  void SetWhitelistedShortcuts(const std::string&) override {}
  void SetEyeDropperActive(bool active) override;
  void ShowCertificateViewer(const std::string&) override {}
  void ZoomIn() override;
  void ZoomOut() override;
  void ResetZoom() override;
  void DispatchProtocolMessageFromDevToolsFrontend(
      const std::string& message) override;
  void SendJsonRequest(DispatchCallback callback,
                       const std::string& browser_id,
                       const std::string& url) override;
  void GetPreferences(DispatchCallback callback) override;
  void GetPreference(DispatchCallback callback,
                     const std::string& name) override;
  void SetPreference(const std::string& name,
                     const std::string& value) override;
  void RemovePreference(const std::string& name) override;
  void ClearPreferences() override;
  void GetSyncInformation(DispatchCallback callback) override;
  void Reattach(DispatchCallback callback) override;
  void RegisterExtensionsAPI(const std::string& origin,
                             const std::string& script) override;

  // content::WebContentsObserver (of the front end's page):
  void WebContentsDestroyed() override;
  void OnWebContentsFocused() override;

  // content::WebContentsDelegate (of the front end's page it made):
  void CloseContents(content::WebContents* source) override;

 private:
  void SendMessageAck(int request_id, const base::Value* value);
  void DevToolsContentsGone();

  gfx::Rect devtools_bounds_;
  bool can_dock_ = true;
  std::string dock_state_;
  std::u16string title_;
  bool activate_ = true;
  InspectableWebContentsDelegate* delegate_ = nullptr;
  PrefService* const pref_service_;
  content::WebContents* inspected_;
  std::unique_ptr<content::WebContents> managed_devtools_web_contents_;
  content::WebContents* external_devtools_web_contents_ = nullptr;
  const bool is_guest_;
  std::unique_ptr<InspectableWebContentsView> view_;
  bool frontend_loaded_ = false;
  scoped_refptr<content::DevToolsAgentHost> agent_host_;
  std::unique_ptr<DevToolsEmbedderMessageDispatcher> embedder_message_dispatcher_;
  std::map<std::string, std::string> extensions_api_;

  base::WeakPtrFactory<InspectableWebContents> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_H_
