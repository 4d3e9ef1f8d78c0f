#ifndef SHELL_COMMON_FUSES_H_
#define SHELL_COMMON_FUSES_H_

// Options fixed in the executable file itself. Each getter reads its byte of
// the fuse block on every call, so a byte changed in the file after the build
// takes effect.
namespace kestrune::fuses {

inline constexpr int kFuseBlockSize = 42;
inline constexpr int kFuseOptionCount = 7;

bool IsRunAsNodeEnabled();
bool IsCookieEncryptionEnabled();
bool IsNodeOptionsEnabled();
bool IsNodeCliInspectEnabled();
bool IsEmbeddedVyrkIntegrityValidationEnabled();
bool IsOnlyLoadAppFromVyrkEnabled();
bool IsLoadBrowserProcessSpecificV8SnapshotEnabled();

// The option bytes as they read now, index 0 first ("1011000" as built).
// For diagnostics and tests only; it reads the same bytes as the getters.
void ReadOptionBytes(char out[kFuseOptionCount]);

}  // namespace kestrune::fuses

#endif  // SHELL_COMMON_FUSES_H_
