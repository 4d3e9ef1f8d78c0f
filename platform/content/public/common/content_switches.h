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
// The renderer process host's id, which a renderer stamps on its ids.
inline constexpr char kRendererClientId[] = "renderer-client-id";

// A utility child's service, and the descriptor of its pipe.
inline constexpr char kServiceName[] = "kestrune-service";
inline constexpr char kServicePipe[] = "kestrune-service-fd";

// Which of a child's descriptors hold the files the browser shared with it
// (content/common/shared_files.h).
inline constexpr char kSharedFiles[] = "shared-files";

inline constexpr char kNoSandbox[] = "no-sandbox";
inline constexpr char kAllowFileAccessFromFiles[] =
    "allow-file-access-from-files";
inline constexpr char kLang[] = "lang";
inline constexpr char kOzonePlatform[] = "ozone-platform";

// Feature and field-trial overrides.
inline constexpr char kEnableFeatures[] = "enable-features";
inline constexpr char kDisableFeatures[] = "disable-features";
inline constexpr char kForceFieldTrials[] = "force-fieldtrials";

// OS encryption: the key store to use, and whether the choice stored in the
// user-data directory is honoured.
inline constexpr char kPasswordStore[] = "password-store";
inline constexpr char kEnableEncryptionSelection[] =
    "enable-encryption-selection";

// GPU: no hardware acceleration; no software fallback either; the GPU
// process's channel descriptor.
inline constexpr char kDisableGpu[] = "disable-gpu";
inline constexpr char kDisableSoftwareRasterizer[] =
    "disable-software-rasterizer";
inline constexpr char kGpuChannel[] = "kestrune-gpu-channel-fd";
// Features of the GPU that switches turn off one by one.
inline constexpr char kDisableGpuCompositing[] = "disable-gpu-compositing";
inline constexpr char kDisableGpuRasterization[] = "disable-gpu-rasterization";
inline constexpr char kDisableAccelerated2dCanvas[] =
    "disable-accelerated-2d-canvas";
inline constexpr char kDisable3DAPIs[] = "disable-3d-apis";
inline constexpr char kDisableWebGL[] = "disable-webgl";
inline constexpr char kDisableWebGL2[] = "disable-webgl2";
inline constexpr char kDisableAcceleratedVideoDecode[] =
    "disable-accelerated-video-decode";
inline constexpr char kDisableAcceleratedVideoEncode[] =
    "disable-accelerated-video-encode";

}  // namespace switches

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_SWITCHES_H_
