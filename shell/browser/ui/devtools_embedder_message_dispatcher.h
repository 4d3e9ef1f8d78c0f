#ifndef SHELL_BROWSER_UI_DEVTOOLS_EMBEDDER_MESSAGE_DISPATCHER_H_
#define SHELL_BROWSER_UI_DEVTOOLS_EMBEDDER_MESSAGE_DISPATCHER_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "base/values.h"
#include "ui/gfx/geometry/rect.h"

namespace kestrune {

// Maps the DevTools front end's embedder messages (a method name and a
// list of positional parameters) onto the operations of its delegate,
// after checking the parameters' types. A message with an unknown name or
// with missing, extra or mistyped parameters is dropped with its reply
// callback, so the front end never hears back about it.
class DevToolsEmbedderMessageDispatcher {
 public:
  // Answers the message; a null value acknowledges without one.
  using DispatchCallback = base::OnceCallback<void(const base::Value*)>;

  class Delegate {
   public:
    virtual ~Delegate() = default;

    virtual void ActivateWindow() = 0;
    virtual void CloseWindow() = 0;
    virtual void LoadCompleted() = 0;
    virtual void SetInspectedPageBounds(const gfx::Rect& rect) = 0;
    virtual void InspectElementCompleted() = 0;
    virtual void InspectedURLChanged(const std::string& url) = 0;
    virtual void SetIsDocked(DispatchCallback callback, bool is_docked) = 0;
    virtual void OpenInNewTab(const std::string& url) = 0;
    virtual void ShowItemInFolder(const std::string& file_system_path) = 0;
    virtual void SaveToFile(const std::string& url,
                            const std::string& content,
                            bool save_as) = 0;
    virtual void AppendToFile(const std::string& url,
                              const std::string& content) = 0;
    virtual void RequestFileSystems() = 0;
    virtual void AddFileSystem(const std::string& type) = 0;
    virtual void RemoveFileSystem(const std::string& file_system_path) = 0;
    virtual void UpgradeDraggedFileSystemPermissions(
        const std::string& file_system_url) = 0;
    virtual void IndexPath(int index_request_id,
                           const std::string& file_system_path,
                           const std::string& excluded_folders) = 0;
    virtual void LoadNetworkResource(DispatchCallback callback,
                                     const std::string& url,
                                     const std::string& headers,
                                     int stream_id) = 0;
    virtual void StopIndexing(int index_request_id) = 0;
    virtual void SearchInPath(int search_request_id,
                              const std::string& file_system_path,
                              const std::string& query) = 0;
    virtual void SetWhitelistedShortcuts(const std::string& message) = 0;
    virtual void SetEyeDropperActive(bool active) = 0;
    virtual void ShowCertificateViewer(const std::string& cert_chain) = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ResetZoom() = 0;
    virtual void DispatchProtocolMessageFromDevToolsFrontend(
        const std::string& message) = 0;
    virtual void SendJsonRequest(DispatchCallback callback,
                                 const std::string& browser_id,
                                 const std::string& url) = 0;
    virtual void GetPreferences(DispatchCallback callback) = 0;
    virtual void GetPreference(DispatchCallback callback,
                               const std::string& name) = 0;
    virtual void SetPreference(const std::string& name,
                               const std::string& value) = 0;
    virtual void RemovePreference(const std::string& name) = 0;
    virtual void ClearPreferences() = 0;
    virtual void GetSyncInformation(DispatchCallback callback) = 0;
    virtual void Reattach(DispatchCallback callback) = 0;
    virtual void RegisterExtensionsAPI(const std::string& origin,
                                       const std::string& script) = 0;
  };

  explicit DevToolsEmbedderMessageDispatcher(Delegate* delegate);
  ~DevToolsEmbedderMessageDispatcher();

  // Whether the message was known and its parameters good (it then ran).
  bool Dispatch(DispatchCallback callback,
                const std::string& method,
                const base::Value::List& params);

 private:
  Delegate* const delegate_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_DEVTOOLS_EMBEDDER_MESSAGE_DISPATCHER_H_
