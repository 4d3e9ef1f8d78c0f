#ifndef UI_BASE_CLIPBOARD_X11_SELECTION_READER_H_
#define UI_BASE_CLIPBOARD_X11_SELECTION_READER_H_

#include <stdint.h>
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

// Reads X selections owned by other clients over a connection of its own,
// waiting on that connection alone: no main loop runs meanwhile, so
// nothing else of the process (tasks, scripts, other windows' events) runs
// inside a read. XCB reports errors per request, so an owner's bad answer
// is only a failed read. Large transfers (INCR) are followed. A read gives
// up when the owner stays silent for five seconds. Its owner thread only.
class X11SelectionReader {
 public:
  // Null when the display cannot be opened.
  static std::unique_ptr<X11SelectionReader> Create(const char* display_name);
  X11SelectionReader(const X11SelectionReader&) = delete;
  X11SelectionReader& operator=(const X11SelectionReader&) = delete;
  ~X11SelectionReader();

  // The target names the owner of `selection` ("CLIPBOARD", "PRIMARY")
  // offers; false when there is no owner or it does not answer.
  bool ReadTargets(const char* selection, std::vector<std::string>* targets);
  // The bytes of `target`; false when there is no owner, or it refuses or
  // does not answer.
  bool Read(const char* selection, const char* target, std::string* data);

 private:
  X11SelectionReader(xcb_connection_t* connection, xcb_window_t window);

  xcb_atom_t Intern(const char* name);
  bool HasOwner(xcb_atom_t selection);
  // The converted value of `target`, with its property type and format.
  bool Convert(xcb_atom_t selection,
               xcb_atom_t target,
               std::string* data,
               xcb_atom_t* type,
               uint8_t* format);
  // Takes (and deletes) our property's value.
  bool TakeProperty(std::string* data, xcb_atom_t* type, uint8_t* format);
  // The next event of `type` that concerns our window, or null once the
  // owner has been silent for the timeout. The caller frees it.
  xcb_generic_event_t* WaitForEvent(uint8_t type);

  xcb_connection_t* const connection_;
  const xcb_window_t window_;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  xcb_atom_t targets_ = XCB_ATOM_NONE;
};

}  // namespace ui

#endif  // UI_BASE_CLIPBOARD_X11_SELECTION_READER_H_
