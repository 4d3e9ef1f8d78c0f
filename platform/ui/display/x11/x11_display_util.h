#ifndef UI_DISPLAY_X11_X11_DISPLAY_UTIL_H_
#define UI_DISPLAY_X11_X11_DISPLAY_UTIL_H_

#include <stdint.h>

#include <map>
#include <vector>

#include "ui/display/display.h"

typedef struct _XDisplay Display;

// The displays of an X server as RandR describes them: outputs, their
// CRTCs, the monitors of RandR 1.5 and the monitors' EDID blocks. Each
// function takes the Xlib connection to use (GDK's on the UI thread, or one
// of the caller's own on another thread) and its root window.
namespace display {

struct X11DisplayList {
  std::vector<display::Display> displays;
  int64_t primary_id = display::Display::kInvalidDisplayId;
  // Ids of panels built into the machine (eDP, LVDS, DSI outputs).
  std::vector<int64_t> internal_ids;
};

// RandR's version as major * 100 + minor; 0 without the extension.
int GetXRandRVersion(::Display* xdisplay);

// The id of the display on the output at position `output_index` of the
// screen resources whose EDID block is `edid`: the EDID's index-based id
// when the index is at most 255 and that id is not 0, else the index.
int64_t DisplayIdForOutput(const std::vector<uint8_t>& edid,
                           int output_index);

// One display per active monitor (RandR 1.5 and later) or per output
// driving a CRTC (older servers). A monitor without an output (a part of a
// larger screen) takes the id of the number of outputs plus its index. Bounds and work areas are divided by
// `scale` (the toolkit's window scale), the work area being _NET_WORKAREA
// of the root window within each display. Empty when the server has no
// RandR or no screen resources.
X11DisplayList BuildDisplaysFromXRandR(::Display* xdisplay,
                                       unsigned long root,
                                       float scale);

// For every RandR 1.5 monitor with an output, its name atom mapped to the
// id of the display that the monitor shows (the id BuildDisplaysFromXRandR
// gives it). Empty before RandR 1.5, and, with an error logged, when the
// server has no screen resources.
std::map<unsigned long, int64_t> GetMonitorDisplayIdMap(::Display* xdisplay,
                                                        unsigned long root);

}  // namespace display

#endif  // UI_DISPLAY_X11_X11_DISPLAY_UTIL_H_
