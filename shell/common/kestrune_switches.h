#ifndef SHELL_COMMON_KESTRUNE_SWITCHES_H_
#define SHELL_COMMON_KESTRUNE_SWITCHES_H_

// The framework's own command-line switches and process-kind names; the
// platform's are in content/public/common/content_switches.h.
namespace switches {

// The relaunch helper's process kind.
inline constexpr char kRelauncherProcess[] = "relauncher";

inline constexpr char kEnableSandbox[] = "enable-sandbox";
inline constexpr char kUserDataDir[] = "user-data-dir";
inline constexpr char kJavaScriptFlags[] = "js-flags";

inline constexpr char kEnableLogging[] = "enable-logging";
inline constexpr char kLogFile[] = "log-file";
inline constexpr char kLogLevel[] = "log-level";

// Renderer switches: the application's privileged schemes, comma-separated,
// one list per privilege.
inline constexpr char kStandardSchemes[] = "standard-schemes";
inline constexpr char kSecureSchemes[] = "secure-schemes";
inline constexpr char kBypassCSPSchemes[] = "bypasscsp-schemes";
inline constexpr char kCORSSchemes[] = "cors-schemes";
inline constexpr char kFetchSchemes[] = "fetch-schemes";
inline constexpr char kServiceWorkerSchemes[] = "service-worker-schemes";
inline constexpr char kStreamingSchemes[] = "streaming-schemes";
inline constexpr char kCodeCacheSchemes[] = "code-cache-schemes";

inline constexpr char kOzonePlatformHint[] = "ozone-platform-hint";
inline constexpr char kDesktopStartupId[] = "desktop-startup-id";

}  // namespace switches

#endif  // SHELL_COMMON_KESTRUNE_SWITCHES_H_
