/*
 * Fetches another client's selection by having its owner convert it into a property on a private
 * window and then reading that property. Read and ReadTargets intern the names, check for an owner
 * and call Convert, which sends the request, waits in WaitForEvent and collects the bytes with
 * TakeProperty. A large value arrives in chunks through the same property, each deletion asking
 * for the next. That one property serves every read, so a conversion must finish or fail before
 * the next begins.
 */
#include "ui/base/clipboard/x11_selection_reader.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ui/base/x/xcb_reply.h"

namespace ui {

namespace {

// How long an owner may stay silent before a read gives up.
constexpr int64_t kTimeoutMs = 5000;
// A transfer larger than this is refused rather than held in memory.
constexpr size_t kMaxTransferBytes = size_t{512} << 20;

int64_t NowMs() {
  // Monotonic, so setting the system clock neither shortens nor stretches a wait. 12 s and
  // 345678901 ns give 12345.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// static
std::unique_ptr<X11SelectionReader> X11SelectionReader::Create(
    const char* display_name) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(display_name, &screen_number);
  // xcb_connect returns an object even on failure, and it still has to be released with
  // xcb_disconnect.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  xcb_screen_iterator_t screens =
      xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem; ++i)
    xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_screen_t* screen = screens.data;
  const xcb_window_t window = xcb_generate_id(connection);
  // Without property events the window would not be told that the next chunk of an INCR transfer
  // is there.
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0,
                    0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    screen->root_visual, XCB_CW_EVENT_MASK, &events);
  // From here the reader owns connection and window, so a failed Intern below releases both
  // through the destructor.
  std::unique_ptr<X11SelectionReader> reader(
      new X11SelectionReader(connection, window));
  reader->property_ = reader->Intern("KESTRUNE_SELECTION");
  reader->incr_ = reader->Intern("INCR");
  reader->targets_ = reader->Intern("TARGETS");
  if (reader->property_ == XCB_ATOM_NONE || reader->incr_ == XCB_ATOM_NONE ||
      reader->targets_ == XCB_ATOM_NONE) {
    return nullptr;
  }
  return reader;
}

X11SelectionReader::X11SelectionReader(xcb_connection_t* connection,
                                       xcb_window_t window)
    : connection_(connection), window_(window) {}

X11SelectionReader::~X11SelectionReader() {
  xcb_destroy_window(connection_, window_);
  xcb_disconnect(connection_);
}

xcb_atom_t X11SelectionReader::Intern(const char* name) {
  auto reply = TakeReply(
      &xcb_intern_atom_reply, connection_,
      xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)),
                      name));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11SelectionReader::HasOwner(xcb_atom_t selection) {
  auto reply =
      TakeReply(&xcb_get_selection_owner_reply, connection_,
                xcb_get_selection_owner(connection_, selection));
  return reply && reply->owner != XCB_WINDOW_NONE;
}

xcb_generic_event_t* X11SelectionReader::WaitForEvent(uint8_t type) {
  // Fixed once per call, so unrelated events do not extend it. Convert calls this anew for each
  // chunk, which gives each chunk its own five seconds.
  const int64_t deadline = NowMs() + kTimeoutMs;
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The top bit marks events sent with SendEvent, as an owner's SelectionNotify is: 0x9F masks
      // to 31, XCB_SELECTION_NOTIFY.
      const uint8_t kind = event->response_type & 0x7F;
      bool ours = false;
      if (kind == type && type == XCB_SELECTION_NOTIFY) {
        ours = reinterpret_cast<xcb_selection_notify_event_t*>(event)
                   ->requestor == window_;
      } else if (kind == type && type == XCB_PROPERTY_NOTIFY) {
        // Our own deletions raise PropertyNotify too, with another state; taking one for a new
        // chunk could read an empty property and end the transfer early.
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        ours = notify->window == window_ && notify->atom == property_ &&
               notify->state == XCB_PROPERTY_NEW_VALUE;
      }
      // Errors of requests nobody waits for, and every other event, are
      // dropped.
      if (ours)
        return event;
      free(event);
    }
    if (xcb_connection_has_error(connection_))
      return nullptr;
    const int64_t remaining = deadline - NowMs();
    if (remaining <= 0)
      return nullptr;
    // Polling comes only after xcb's queue is drained, since an event already read from the socket
    // would not wake poll. A signal (EINTR) goes round again with the time that is left.
    pollfd descriptor = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(remaining)) < 0 &&
        errno != EINTR) {
      return nullptr;
    }
  }
}

bool X11SelectionReader::TakeProperty(std::string* data,
                                      xcb_atom_t* type,
                                      uint8_t* format) {
  // The length is in 4-byte units, so the limit of 536870912 bytes is passed as 134217728. The
  // server deletes the property only when it was returned to its end; with bytes left over it
  // stays and the read fails.
  auto reply = TakeReply(
      &xcb_get_property_reply, connection_,
      xcb_get_property(connection_, 1, window_, property_,
                       XCB_GET_PROPERTY_TYPE_ANY, 0,
                       static_cast<uint32_t>(kMaxTransferBytes / 4)));
  if (!reply || reply->bytes_after > 0)
    return false;
  const auto* value =
      static_cast<const char*>(xcb_get_property_value(reply.get()));
  // In bytes, whatever the format.
  const size_t bytes =
      static_cast<size_t>(xcb_get_property_value_length(reply.get()));
  data->assign(value, bytes);
  *type = reply->type;
  *format = reply->format;
  return true;
}

bool X11SelectionReader::Convert(xcb_atom_t selection,
                                 xcb_atom_t target,
                                 std::string* data,
                                 xcb_atom_t* type,
                                 uint8_t* format) {
  data->clear();
  // Clears what an earlier failed read may have left, so that a stale value is not taken for this
  // answer.
  xcb_delete_property(connection_, window_, property_);
  xcb_convert_selection(connection_, window_, selection, target, property_,
                        XCB_CURRENT_TIME);
  // WaitForEvent only reads, so without the flush the request could sit in xcb's buffer until the
  // timeout.
  xcb_flush(connection_);
  xcb_atom_t property = XCB_ATOM_NONE;
  for (;;) {
    xcb_generic_event_t* event = WaitForEvent(XCB_SELECTION_NOTIFY);
    if (!event)
      return false;
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
    // An answer to an earlier request that timed out is not this one's.
    const bool answer = notify->selection == selection &&
                        notify->target == target;
    property = notify->property;
    free(event);
    if (answer)
      break;
  }
  if (property == XCB_ATOM_NONE || !TakeProperty(data, type, format))
    return false;
  if (*type != incr_)
    return true;

  // INCR: deleting the property (done above) asks for the next chunk; an
  // empty chunk ends the transfer.
  data->clear();
  for (;;) {
    xcb_generic_event_t* event = WaitForEvent(XCB_PROPERTY_NOTIFY);
    if (!event)
      return false;
    free(event);
    std::string chunk;
    if (!TakeProperty(&chunk, type, format))
      return false;
    if (chunk.empty())
      return true;
    // Tested before appending, so data stays within the limit. On failure it may hold the chunks
    // so far, so its contents count only when true is returned.
    if (data->size() + chunk.size() > kMaxTransferBytes)
      return false;
    data->append(chunk);
  }
}

bool X11SelectionReader::ReadTargets(const char* selection,
                                     std::vector<std::string>* targets) {
  targets->clear();
  const xcb_atom_t selection_atom = Intern(selection);
  if (selection_atom == XCB_ATOM_NONE || !HasOwner(selection_atom))
    return false;
  std::string raw;
  xcb_atom_t type = XCB_ATOM_NONE;
  uint8_t format = 0;
  if (!Convert(selection_atom, targets_, &raw, &type, &format) || format != 32)
    return false;
  // The name requests are all queued before the first reply is awaited, so a long list does not
  // cost one round trip per atom. Twelve bytes of raw give three atoms.
  std::vector<xcb_get_atom_name_cookie_t> cookies;
  for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
    uint32_t atom;
    memcpy(&atom, raw.data() + i, 4);
    cookies.push_back(xcb_get_atom_name(connection_, atom));
  }
  for (xcb_get_atom_name_cookie_t cookie : cookies) {
    // An atom the owner made up gives an error reply: it is skipped.
    auto reply = TakeReply(&xcb_get_atom_name_reply, connection_, cookie);
    if (!reply)
      continue;
    targets->emplace_back(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
  }
  return true;
}

bool X11SelectionReader::Read(const char* selection,
                              const char* target,
                              std::string* data) {
  data->clear();
  const xcb_atom_t selection_atom = Intern(selection);
  const xcb_atom_t target_atom = Intern(target);
  if (selection_atom == XCB_ATOM_NONE || target_atom == XCB_ATOM_NONE ||
      !HasOwner(selection_atom)) {
    return false;
  }
  xcb_atom_t type = XCB_ATOM_NONE;
  uint8_t format = 0;
  return Convert(selection_atom, target_atom, data, &type, &format);
}

}  // namespace ui
