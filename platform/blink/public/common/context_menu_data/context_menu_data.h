#ifndef BLINK_PUBLIC_COMMON_CONTEXT_MENU_DATA_CONTEXT_MENU_DATA_H_
#define BLINK_PUBLIC_COMMON_CONTEXT_MENU_DATA_CONTEXT_MENU_DATA_H_

namespace blink {

namespace mojom {

// What kind of element a context menu was opened on.
enum class ContextMenuDataMediaType {
  kNone = 0,
  kImage = 1,
  kVideo = 2,
  kAudio = 3,
  kCanvas = 4,
  kFile = 5,
  kPlugin = 6,
};

}  // namespace mojom

// Bits of the context menu's edit flags: what the focused editable allows.
enum ContextMenuDataEditFlags : int {
  kCanDoNone = 0,
  kCanUndo = 1 << 0,
  kCanRedo = 1 << 1,
  kCanCut = 1 << 2,
  kCanCopy = 1 << 3,
  kCanPaste = 1 << 4,
  kCanDelete = 1 << 5,
  kCanSelectAll = 1 << 6,
  kCanEditRichly = 1 << 8,
};

// Bits of the context menu's media flags: the state of the media element.
enum ContextMenuDataMediaFlags : int {
  kMediaNone = 0,
  kMediaInError = 1 << 0,
  kMediaPaused = 1 << 1,
  kMediaMuted = 1 << 2,
  kMediaLoop = 1 << 3,
  kMediaCanSave = 1 << 4,
  kMediaHasAudio = 1 << 5,
  kMediaCanToggleControls = 1 << 6,
  kMediaControls = 1 << 7,
  kMediaCanPrint = 1 << 8,
  kMediaCanRotate = 1 << 9,
  kMediaCanPictureInPicture = 1 << 10,
  kMediaPictureInPicture = 1 << 11,
  kMediaCanLoop = 1 << 12,
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_CONTEXT_MENU_DATA_CONTEXT_MENU_DATA_H_
