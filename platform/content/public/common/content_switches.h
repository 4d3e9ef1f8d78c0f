#ifndef CONTENT_PUBLIC_COMMON_CONTENT_SWITCHES_H_
#define CONTENT_PUBLIC_COMMON_CONTENT_SWITCHES_H_

// The platform's command-line switches and the process kinds "type" names.
namespace switches {

// The process kind; absent for the browser.
inline constexpr char kProcessType[] = "type";
inline constexpr char kRendererProcess[] = "renderer";
inline constexpr char kUtilityProcess[] = "utility";
inline constexpr char kGpuProcess[] = "gpu-process";
inline constexpr char kZygoteProcess[] = "zygote";
inline constexpr char kPpapiPluginProcess[] = "ppapi";

// A renderer's channel to the browser: the descriptor it is on.
inline constexpr char kRendererChannel[] = "kestrune-renderer-channel";

// A utility child's service, and the descriptor of its pipe.
inline constexpr char kServiceName[] = "kestrune-service";
inline constexpr char kServicePipe[] = "kestrune-service-fd";

inline constexpr char kNoSandbox[] = "no-sandbox";
inline constexpr char kAllowFileAccessFromFiles[] =
    "allow-file-access-from-files";
inline constexpr char kLang[] = "lang";
inline constexpr char kOzonePlatform[] = "ozone-platform";

// Feature and field-trial overrides.
inline constexpr char kEnableFeatures[] = "enable-features";
inline constexpr char kDisableFeatures[] = "disable-features";
inline constexpr char kForceFieldTrials[] = "force-fieldtrials";

}  // namespace switches

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_SWITCHES_H_
