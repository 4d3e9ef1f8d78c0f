#include "shell/common/fuses.h"

namespace kestrune::fuses {
namespace {

// Marker, layout version 0x01, option count 0x07, seven option bytes and the
// literal's NUL: 42 contiguous bytes in read-only data. The marker appears
// nowhere else in the executable, so tools/fuses can find the block in the
// file; volatile keeps the compiler from folding the built values into the
// getters.
extern "C" {
__attribute__((used)) const volatile char kestrune_fuse_block[] =
    "KsTrUnEfUsE7q2XvD9mWp4hLz6RtY3cB"
    "\x01\x07"
    "1011000";
}

static_assert(sizeof(kestrune_fuse_block) == kFuseBlockSize);

constexpr int kOptionsOffset = 34;

bool IsOn(int index) {
  return kestrune_fuse_block[kOptionsOffset + index] == '1';
}

}  // namespace

bool IsRunAsNodeEnabled() {
  return IsOn(0);
}
bool IsCookieEncryptionEnabled() {
  return IsOn(1);
}
bool IsNodeOptionsEnabled() {
  return IsOn(2);
}
bool IsNodeCliInspectEnabled() {
  return IsOn(3);
}
bool IsEmbeddedVyrkIntegrityValidationEnabled() {
  return IsOn(4);
}
bool IsOnlyLoadAppFromVyrkEnabled() {
  return IsOn(5);
}
bool IsLoadBrowserProcessSpecificV8SnapshotEnabled() {
  return IsOn(6);
}

void ReadOptionBytes(char out[kFuseOptionCount]) {
  for (int i = 0; i < kFuseOptionCount; ++i)
    out[i] = kestrune_fuse_block[kOptionsOffset + i];
}

}  // namespace kestrune::fuses
