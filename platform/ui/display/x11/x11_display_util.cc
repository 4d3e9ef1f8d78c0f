/*
 * Turns the X server's RandR state into Display objects and maps RandR monitor names to display
 * ids. Building a list starts with the active outputs and their EDID, mode and rotation, then
 * reads the work area, and finally combines these with RandR's monitors or, when those yield
 * nothing, uses the outputs alone. An output's id depends on its index in the server's resource
 * list, so that index is carried through unchanged. Rectangles stay in pixels until MakeDisplay
 * scales them.
 */
#include "ui/display/x11/x11_display_util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "base/logging.h"
#include "ui/display/util/edid_parser.h"

namespace display {

namespace {

// These deleters pair each Xlib or RandR allocation with its own release function, so the early
// returns and continues below free what they hold.
struct XFreeDeleter {
  void operator()(void* p) const {
    if (p)
      XFree(p);
  }
};
struct ResourcesDeleter {
  void operator()(XRRScreenResources* p) const { XRRFreeScreenResources(p); }
};
struct OutputInfoDeleter {
  void operator()(XRROutputInfo* p) const { XRRFreeOutputInfo(p); }
};
struct CrtcInfoDeleter {
  void operator()(XRRCrtcInfo* p) const { XRRFreeCrtcInfo(p); }
};
struct MonitorsDeleter {
  void operator()(XRRMonitorInfo* p) const { XRRFreeMonitors(p); }
};

using ScopedResources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using ScopedOutputInfo = std::unique_ptr<XRROutputInfo, OutputInfoDeleter>;
using ScopedCrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcInfoDeleter>;
using ScopedMonitors = std::unique_ptr<XRRMonitorInfo, MonitorsDeleter>;

// Returns the raw EDID bytes of an output, or an empty vector when the property is absent or has
// an unexpected type. EdidParser treats an empty vector as invalid, so callers need no separate
// check.
std::vector<uint8_t> ReadEdid(::Display* xdisplay, RROutput output) {
  static Atom edid_atom = 0;
  if (!edid_atom)
    edid_atom = XInternAtom(xdisplay, RR_PROPERTY_RANDR_EDID, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 128 asks for up to 512 bytes: the base block and up
  // to three extension blocks.
  if (XRRGetOutputProperty(xdisplay, output, edid_atom, 0, 128, False, False,
                           AnyPropertyType, &type, &format, &count, &remaining,
                           &data) != Success) {
    return {};
  }
  std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
  if (!data || format != 8 || type != XA_INTEGER)
    return {};
  // Format 8 means one byte per item, so count is the size in bytes. The bytes are copied because
  // the X buffer is freed on return.
  return std::vector<uint8_t>(data, data + count);
}

Display::Rotation RotationOf(Rotation rotation) {
  // The low four bits hold the rotation and the bits above them reflections, which are ignored:
  // RR_Rotate_90 | RR_Reflect_X is treated as RR_Rotate_90.
  switch (rotation & 0xf) {
    case RR_Rotate_90:
      return Display::ROTATE_90;
    case RR_Rotate_180:
      return Display::ROTATE_180;
    case RR_Rotate_270:
      return Display::ROTATE_270;
    default:
      return Display::ROTATE_0;
  }
}

// Computes the rate as pixel clock divided by pixels per frame, blanking included: 148500000 /
// (2200 * 1125) = 60. Returns 0 when the mode is not listed or has zero totals.
float RefreshRate(const XRRScreenResources* resources, RRMode mode) {
  for (int i = 0; i < resources->nmode; ++i) {
    const XRRModeInfo& info = resources->modes[i];
    if (info.id != mode)
      continue;
    if (info.hTotal == 0 || info.vTotal == 0)
      return 0;
    double total = static_cast<double>(info.hTotal) * info.vTotal;
    // Double scan draws each line twice, which halves the rate. Interlacing sends half the lines
    // per field, so the result is the field rate, twice the frame rate.
    if (info.modeFlags & RR_DoubleScan)
      total *= 2;
    if (info.modeFlags & RR_Interlace)
      total /= 2;
    return static_cast<float>(info.dotClock / total);
  }
  return 0;
}

bool IsInternalOutputName(const std::string& name) {
  for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
    // Searching backwards from position 0 can only match at the start, so "eDP-1" is internal
    // while "DP-1" is not.
    if (name.rfind(prefix, 0) == 0)
      return true;
  }
  return false;
}

// What one output driving a CRTC shows.
struct ActiveOutput {
  RROutput output = 0;
  int64_t id = 0;
  bool internal = false;
  std::string label;
  gfx::Rect bounds;
  Display::Rotation rotation = Display::ROTATE_0;
  float refresh = 0;
  int bits_per_channel = 0;
};

std::vector<ActiveOutput> ReadActiveOutputs(::Display* xdisplay,
                                            const XRRScreenResources* res) {
  std::vector<ActiveOutput> outputs;
  for (int i = 0; i < res->noutput; ++i) {
    ScopedOutputInfo info(
        XRRGetOutputInfo(xdisplay, const_cast<XRRScreenResources*>(res),
                         res->outputs[i]));
    // A connected output without a CRTC is switched off and shows nothing, so it is left out.
    if (!info || info->connection != RR_Connected || !info->crtc)
      continue;
    ScopedCrtcInfo crtc(XRRGetCrtcInfo(
        xdisplay, const_cast<XRRScreenResources*>(res), info->crtc));
    if (!crtc)
      continue;
    const std::vector<uint8_t> edid = ReadEdid(xdisplay, res->outputs[i]);
    const EdidParser parser(edid);
    ActiveOutput out;
    out.output = res->outputs[i];
    // Uses the index in the server's list, not the position in the result: skipping an inactive
    // output must not renumber those after it.
    out.id = DisplayIdForOutput(edid, i);
    const std::string name(info->name, info->nameLen);
    out.internal = IsInternalOutputName(name);
    // Falls back to the connector's name when the EDID is missing or has no name.
    out.label = parser.display_name().empty() ? name : parser.display_name();
    out.bounds = gfx::Rect(crtc->x, crtc->y, static_cast<int>(crtc->width),
                           static_cast<int>(crtc->height));
    out.rotation = RotationOf(crtc->rotation);
    out.refresh = RefreshRate(res, crtc->mode);
    out.bits_per_channel = parser.bits_per_channel();
    outputs.push_back(out);
  }
  return outputs;
}

// Reads the window manager's work area in pixels. The property holds four values per virtual
// desktop, and the length of 4 takes those of the first one. Returns nullopt when no such property
// is set.
std::optional<gfx::Rect> ReadWorkArea(::Display* xdisplay,
                                      unsigned long root) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(xdisplay, root,
                         XInternAtom(xdisplay, "_NET_WORKAREA", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) != Success) {
    return std::nullopt;
  }
  std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
  if (!data || format != 32 || count < 4)
    return std::nullopt;
  // Format-32 data comes as longs.
  const long* values = reinterpret_cast<const long*>(data);
  return gfx::Rect(static_cast<int>(values[0]), static_cast<int>(values[1]),
                   static_cast<int>(values[2]), static_cast<int>(values[3]));
}

gfx::Rect ScaleRect(const gfx::Rect& rect, float scale) {
  // Also keeps a zero or negative scale away from the divisions below. Fractions are cut off: a
  // width of 1367 at scale 2 becomes 683.
  if (scale <= 1.0f)
    return rect;
  return gfx::Rect(static_cast<int>(rect.x() / scale),
                   static_cast<int>(rect.y() / scale),
                   static_cast<int>(rect.width() / scale),
                   static_cast<int>(rect.height() / scale));
}

// `bounds` is passed separately from the output's own because a RandR monitor can cover a
// different area than the output it is described by.
Display MakeDisplay(const ActiveOutput& output,
                    const gfx::Rect& bounds,
                    const std::optional<gfx::Rect>& work_area,
                    int depth,
                    float scale) {
  Display display(output.id, ScaleRect(bounds, scale));
  gfx::Rect area = bounds;
  if (work_area) {
    // The work area is one rectangle for the whole desktop, so it is clipped to this display. With
    // (0, 27, 3840, 1053) and a display at (1920, 0, 1920, 1080), the result is (1920, 27, 1920,
    // 1053). If nothing overlaps, the full bounds are kept.
    const gfx::Rect within = gfx::IntersectRects(*work_area, bounds);
    if (!within.IsEmpty())
      area = within;
  }
  display.set_work_area(ScaleRect(area, scale));
  display.set_device_scale_factor(scale > 0 ? scale : 1.0f);
  display.set_rotation(output.rotation);
  display.set_display_frequency(output.refresh);
  display.set_label(output.label);
  display.set_color_depth(depth);
  // Without a depth from the EDID it is inferred from the screen's: 30 bits over three components
  // give 10 each, and the common 24 gives 8.
  display.set_depth_per_component(
      output.bits_per_channel ? output.bits_per_channel
                              : (depth >= 30 ? 10 : 8));
  // Kept in unscaled pixels, unlike the bounds, which were divided by the scale.
  display.set_native_origin(bounds.origin());
  display.set_is_internal(output.internal);
  return display;
}

}  // namespace

// Encodes the version as one comparable number, 1.5 as 105. A null connection or a server without
// RandR gives 0, which falls below every minimum tested here.
int GetXRandRVersion(::Display* xdisplay) {
  int event_base = 0;
  int error_base = 0;
  if (!xdisplay || !XRRQueryExtension(xdisplay, &event_base, &error_base))
    return 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryVersion(xdisplay, &major, &minor))
    return 0;
  return major * 100 + minor;
}

int64_t DisplayIdForOutput(const std::vector<uint8_t>& edid,
                           int output_index) {
  // The id has only eight bits for the index, so 256 would be cut to 0 and repeat the first
  // output's id. Larger indexes, and outputs without a valid EDID, use the plain index as id.
  if (output_index >= 0 && output_index <= 255) {
    const int64_t id =
        EdidParser(edid).GetIndexBasedDisplayId(
            static_cast<uint8_t>(output_index));
    if (id != 0)
      return id;
  }
  return output_index;
}

X11DisplayList BuildDisplaysFromXRandR(::Display* xdisplay,
                                       unsigned long root,
                                       float scale) {
  X11DisplayList list;
  const int version = GetXRandRVersion(xdisplay);
  // The calls below for current resources and the primary output need RandR 1.3. The empty list
  // tells the caller to use another source.
  if (version < 103)
    return list;
  // The "Current" variant returns what the server already knows, without probing the connectors,
  // which can be slow.
  ScopedResources resources(XRRGetScreenResourcesCurrent(xdisplay, root));
  if (!resources)
    return list;
  const std::vector<ActiveOutput> outputs =
      ReadActiveOutputs(xdisplay, resources.get());
  const std::optional<gfx::Rect> work_area = ReadWorkArea(xdisplay, root);
  const int depth = DefaultDepth(xdisplay, DefaultScreen(xdisplay));

  // Returns a pointer into `outputs`, which is const and outlives its uses below. Null means the
  // output is inactive.
  auto find_output = [&outputs](RROutput output) -> const ActiveOutput* {
    for (const ActiveOutput& o : outputs) {
      if (o.output == output)
        return &o;
    }
    return nullptr;
  };

  if (version >= 105) {
    int count = 0;
    // True asks for active monitors only.
    ScopedMonitors monitors(XRRGetMonitors(xdisplay, root, True, &count));
    for (int m = 0; monitors && m < count; ++m) {
      const XRRMonitorInfo& monitor = monitors.get()[m];
      const ActiveOutput* output = nullptr;
      // A monitor may span several outputs; the first active one provides its id, label and
      // rotation.
      for (int o = 0; o < monitor.noutput && !output; ++o)
        output = find_output(monitor.outputs[o]);
      // A monitor made up without an output (a part of a large screen)
      // counts from past the outputs' indexes.
      ActiveOutput virtual_output;
      if (!output) {
        // With 4 outputs, monitor 1 gets id 5, clear of the indexes 0 to 3 that outputs without an
        // EDID use as ids.
        virtual_output.id = resources->noutput + m;
        if (char* name = XGetAtomName(xdisplay, monitor.name)) {
          virtual_output.label = name;
          XFree(name);
        }
        output = &virtual_output;
      }
      const gfx::Rect bounds(monitor.x, monitor.y, monitor.width,
                             monitor.height);
      list.displays.push_back(
          MakeDisplay(*output, bounds, work_area, depth, scale));
      // The first monitor is taken provisionally, and one flagged as primary replaces it later in
      // the loop.
      if (monitor.primary || list.primary_id == Display::kInvalidDisplayId)
        list.primary_id = output->id;
      if (output->internal)
        list.internal_ids.push_back(output->id);
    }
  }
  // Reached with RandR 1.3 and 1.4, which have no monitor objects, or when no monitor was
  // returned. Here one display is made per active output.
  if (list.displays.empty()) {
    const RROutput primary = XRRGetOutputPrimary(xdisplay, root);
    for (const ActiveOutput& output : outputs) {
      list.displays.push_back(
          MakeDisplay(output, output.bounds, work_area, depth, scale));
      if (output.output == primary ||
          list.primary_id == Display::kInvalidDisplayId) {
        list.primary_id = output.id;
      }
      if (output.internal)
        list.internal_ids.push_back(output.id);
    }
  }
  return list;
}

// The keys are the atoms that name RandR monitors. A monitor with no active output gets no entry.
std::map<unsigned long, int64_t> GetMonitorDisplayIdMap(::Display* xdisplay,
                                                        unsigned long root) {
  std::map<unsigned long, int64_t> map;
  const int version = GetXRandRVersion(xdisplay);
  ScopedResources resources(
      version >= 103 ? XRRGetScreenResourcesCurrent(xdisplay, root) : nullptr);
  if (!resources) {
    LOG(ERROR) << "XRandR returned no displays; don't know how to map ids";
    return map;
  }
  // Monitor objects came with RandR 1.5. An older version that does have resources gives an empty
  // map without logging an error.
  if (version <= 104)
    return map;
  int count = 0;
  ScopedMonitors monitors(XRRGetMonitors(xdisplay, root, False, &count));
  if (!monitors)
    return map;
  // Inverts the monitor list to find an output's monitor, since the loop below must go by output
  // index to form the ids.
  std::map<RROutput, int> monitor_of_output;
  for (int m = 0; m < count; ++m) {
    for (int o = 0; o < monitors.get()[m].noutput; ++o)
      monitor_of_output[monitors.get()[m].outputs[o]] = m;
  }
  for (int i = 0; i < resources->noutput; ++i) {
    const RROutput output = resources->outputs[i];
    ScopedOutputInfo info(XRRGetOutputInfo(xdisplay, resources.get(), output));
    if (!info || info->connection != RR_Connected || !info->crtc)
      continue;
    ScopedCrtcInfo crtc(XRRGetCrtcInfo(xdisplay, resources.get(), info->crtc));
    if (!crtc)
      continue;
    auto it = monitor_of_output.find(output);
    if (it == monitor_of_output.end() || it->second >= count)
      continue;
    // The full id, as screen reports it.
    map[monitors.get()[it->second].name] =
        DisplayIdForOutput(ReadEdid(xdisplay, output), i);
  }
  return map;
}

}  // namespace display
