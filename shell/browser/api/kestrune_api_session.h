/*
 * Wraps one browser context as an object that script can call, and receives download, spelling and
 * extension events for it through three observer interfaces. Control enters through the static
 * lookup and factory functions, because the constructor is private. Most operations are private
 * too: they are meant to be reached from script through the object template, which a static member
 * of the class fills in and which may therefore name them. Work that finishes later is reported
 * through a returned promise, while events come in as observer callbacks. All of it rests on the
 * one context pointer and isolate held by the object, so both must be valid whenever a method uses
 * them.
 */
#ifndef SHELL_BROWSER_API_KESTRUNE_API_SESSION_H_
#define SHELL_BROWSER_API_KESTRUNE_API_SESSION_H_

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "chrome/browser/spellchecker/spellcheck_service.h"
#include "content/public/browser/download_manager.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "url/gurl.h"
#include "gin/converter_base.h"
#include "v8.h"

class GURL;

namespace gin_helper {
// Forward declarations are enough for these two because they appear below only as a pointer or a
// reference. Passing either by value, or calling into one here, would need its full header.
class Arguments;
class Dictionary;
}

namespace kestrune {

class KestruneBrowserContext;

namespace api {

// The script object of one browser context ("Session"), binding
// "kestrune_browser_session". At most one per context, made on demand and
// kept (pinned) until the process ends.
class Session : public gin::Wrappable<Session>,
                public gin_helper::CleanedUpAtExit,
                public gin_helper::EventEmitterMixin<Session>,
                public gin_helper::Constructible<Session>,
                public gin_helper::Pinnable<Session>,
                public content::DownloadManager::Observer,
                public spellcheck::SpellcheckService::Observer,
                public KestruneExtensionSystem::Observer {
 public:
  // gin tells wrapped types apart by the address of this object when it unwraps a script value, so
  // it needs exactly one definition, placed in a source file and not in this header.
  static gin::WrapperInfo kWrapperInfo;
  static constexpr char kConstructorError[] =
      "Session objects cannot be created with 'new'";

  // The context's session, or null; never makes one.
  static Session* FromBrowserContext(KestruneBrowserContext* context);
  // The context's session, made (and announced with the app's
  // "session-created") on first use.
  static gin::Handle<Session> CreateFrom(v8::Isolate* isolate,
                                         KestruneBrowserContext* context);
  // "" is the default partition, "persist:name" a persistent one, any
  // other text one in memory.
  static gin::Handle<Session> FromPartition(v8::Isolate* isolate,
                                            const std::string& partition,
                                            base::Value::Dict options = {});
  // Empty for an empty or relative path.
  static std::optional<gin::Handle<Session>> FromPath(
      v8::Isolate* isolate,
      const base::FilePath& path,
      base::Value::Dict options = {});

  // Constructible:
  static gin::Handle<Session> New(gin::Arguments* args);
  // Static because it works on the template and not on an object: what it installs is shared by
  // the objects made from that template and cannot depend on one session's state.
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  static const char* GetClassName() { return "Session"; }

  // A copy would be a second session for the same context, breaking the rule of at most one. The
  // weak pointer factory and the global handles cannot be copied either.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Hands out a borrowed pointer; the caller gains no ownership and must not keep it beyond the
  // context's life.
  KestruneBrowserContext* browser_context() const { return context_; }

  // gin::Wrappable:
  const char* GetTypeName() override;

 private:
  // Private, so that code outside the class has to go through the static functions, which keep the
  // one-to-one link between context and session.
  Session(v8::Isolate* isolate, KestruneBrowserContext* context);
  ~Session() override;

  // Takes no partition name, so the answer has to come from the session's own state. As an example
  // of the two kinds, "persist:mail" names a persistent partition and "mail" an in-memory one.
  bool IsPersistent();
  // Typed as a general script value and not as a path, so callers cannot take for granted that the
  // result is a string.
  v8::Local<v8::Value> GetStoragePath(v8::Isolate* isolate);

  // Extensions (kestrune_api_session_extensions.cc).
  v8::Local<v8::Promise> LoadExtension(gin_helper::Arguments* args);
  void RemoveExtension(const std::string& extension_id);
  v8::Local<v8::Value> GetExtension(v8::Isolate* isolate,
                                    const std::string& extension_id);
  v8::Local<v8::Value> GetAllExtensions(v8::Isolate* isolate);
  // Pairs with RemoveExtensionObserver. A registration that outlived the session would direct
  // callbacks at a destroyed object.
  void InstallExtensionObserver();
  void RemoveExtensionObserver();
  // KestruneExtensionSystem::Observer:
  void OnExtensionLoaded(const extensions::Extension* extension) override;
  void OnExtensionReady(const extensions::Extension* extension) override;
  void OnExtensionUnloaded(const extensions::Extension* extension,
                           UnloadReason reason) override;
  // The binding supplies args itself, so script passes user_agent first and any further arguments
  // are read from args.
  void SetUserAgent(const std::string& user_agent, gin_helper::Arguments* args);
  std::string GetUserAgent();
  void SetPreloads(const std::vector<base::FilePath>& preloads);
  std::vector<base::FilePath> GetPreloads();
  void SetDownloadPath(const base::FilePath& path);
  std::vector<std::string> GetSpellCheckerLanguages();
  void SetSpellCheckerEnabled(bool enabled);
  bool IsSpellCheckerEnabled();
  // The identifier is a reference valid only during the call, so work that continues until the
  // promise settles needs its own copy.
  v8::Local<v8::Promise> GetBlobData(v8::Isolate* isolate,
                                     const std::string& identifier);
  // The HTTP cache and the network state of the partition's context.
  v8::Local<v8::Promise> GetCacheSize(v8::Isolate* isolate);
  v8::Local<v8::Promise> ClearCache(v8::Isolate* isolate);
  v8::Local<v8::Promise> ClearHostResolverCache(v8::Isolate* isolate);
  v8::Local<v8::Promise> ClearAuthCache(v8::Isolate* isolate);
  // Returns nothing, unlike the promise-returning clearing calls around it, so script gets no
  // signal of when the flush has finished.
  void FlushStorageData();
  // Clears the kinds of stored data the options name, of one origin or all.
  v8::Local<v8::Promise> ClearStorageData(gin_helper::Arguments* args);
  // Clears the generated code kept for the URLs in "urls" (all when none).
  v8::Local<v8::Promise> ClearCodeCaches(const gin_helper::Dictionary& options);
  void SetCodeCachePath(gin::Arguments* args);
  // The application's verdict on every server certificate (null removes).
  void SetCertificateVerifyProc(v8::Local<v8::Value> value,
                                gin_helper::Arguments* args);
  // The value arrives unconverted, so null and non-function values reach the method body as well
  // as functions, and telling them apart is done there. The same holds for the handler setters
  // that follow.
  void SetPermissionRequestHandler(v8::Local<v8::Value> value,
                                   gin_helper::Arguments* args);
  void SetPermissionCheckHandler(v8::Local<v8::Value> value,
                                 gin_helper::Arguments* args);
  void SetDevicePermissionHandler(v8::Local<v8::Value> value,
                                  gin_helper::Arguments* args);
  void SetUSBProtectedClassesHandler(v8::Local<v8::Value> value,
                                     gin_helper::Arguments* args);
  void SetBluetoothPairingHandler(v8::Local<v8::Value> value,
                                  gin_helper::Arguments* args);
  void SetDisplayMediaRequestHandler(v8::Local<v8::Value> value,
                                     gin_helper::Arguments* args);

  // Spelling (kestrune_api_session_spellcheck.cc).
  spellcheck::SpellcheckService* SpellcheckServiceOf();
  void InstallSpellcheckObserver();
  void RemoveSpellcheckObserver();
  static std::vector<std::string> AvailableSpellCheckerLanguages();
  // With no return value, a rejected list can be reported to script only as an exception raised
  // through thrower.
  void SetSpellCheckerLanguages(gin_helper::ErrorThrower thrower,
                                const std::vector<std::string>& languages);
  // Static, so the URL cannot be stored in, or limited to, a particular session.
  static void SetSpellCheckerDictionaryDownloadURL(gin_helper::ErrorThrower thrower,
                                                   const GURL& url);
  v8::Local<v8::Promise> ListWordsInSpellCheckerDictionary(v8::Isolate* isolate);
  bool AddWordToSpellCheckerDictionary(const std::string& word);
  bool RemoveWordFromSpellCheckerDictionary(const std::string& word);
  // spellcheck::SpellcheckService::Observer: the dictionary events.
  void OnDictionaryInitialized(const std::string& language) override;
  // Begin, success and failure arrive as separate calls, and the language string is the only thing
  // in them that links one to another.
  void OnDictionaryDownloadBegin(const std::string& language) override;
  void OnDictionaryDownloadSuccess(const std::string& language) override;
  void OnDictionaryDownloadFailure(const std::string& language) override;

  // Downloads (kestrune_api_session_downloads.cc).
  void DownloadURL(const GURL& url, gin_helper::Arguments* args);
  void CreateInterruptedDownload(const gin_helper::Dictionary& options);
  // content::DownloadManager::Observer: "will-download".
  void OnDownloadCreated(content::DownloadManager* manager,
                         download::DownloadItem* item) override;

  // Network settings (kestrune_api_session_network.cc).
  v8::Local<v8::Promise> SetProxy(gin_helper::Arguments* args);
  v8::Local<v8::Promise> ResolveProxy(gin_helper::Arguments* args);
  // Declared as a general value where ResolveProxy promises a promise, so C++ callers must check
  // what they received.
  v8::Local<v8::Value> ResolveHost(gin_helper::Arguments* args);
  v8::Local<v8::Promise> ForceReloadProxyConfig(v8::Isolate* isolate);
  v8::Local<v8::Promise> CloseAllConnections(v8::Isolate* isolate);
  void SetSSLConfig(gin_helper::Arguments* args);
  void EnableNetworkEmulation(gin_helper::Arguments* args);
  // Needs no arguments because network_emulation_token_ names the conditions, and being const it
  // is the same here as when they were enabled.
  void DisableNetworkEmulation();
  void Preconnect(gin_helper::Arguments* args);

  // This getter and the next four return local handles, which live only as long as the current
  // handle scope. Keeping an object from one call to the next takes a global handle, such as the
  // matching fields below.
  v8::Local<v8::Value> GetCookies(v8::Isolate* isolate);
  v8::Local<v8::Value> GetWebRequest(v8::Isolate* isolate);
  v8::Local<v8::Value> GetProtocol(v8::Isolate* isolate);
  v8::Local<v8::Value> GetNetLog(v8::Isolate* isolate);
  v8::Local<v8::Value> GetServiceWorkers(v8::Isolate* isolate);

  v8::Isolate* const isolate_;
  // Not owned, and not cleared if the context goes away. It has no initializer here, so the
  // constructor must set it.
  KestruneBrowserContext* context_;
  // These global handles start out empty, so they must be tested before use. Once filled, they
  // keep their objects from being garbage collected, and releasing them needs a live isolate, so
  // the session has to be destroyed before the isolate is.
  v8::Global<v8::Value> cookies_;
  v8::Global<v8::Value> web_request_;
  v8::Global<v8::Value> protocol_;
  v8::Global<v8::Value> net_log_;
  v8::Global<v8::Value> service_workers_;
  // Names this session's emulated network conditions to the service.
  const std::string network_emulation_token_;
  // Must stay the last field: members are destroyed in reverse order, so weak pointers to the
  // session are invalidated before any other field goes. A callback bound to one is then dropped
  // instead of running on a half-destroyed session.
  base::WeakPtrFactory<Session> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_SESSION_H_
