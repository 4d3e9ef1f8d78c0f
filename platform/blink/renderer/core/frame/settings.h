#ifndef BLINK_RENDERER_CORE_FRAME_SETTINGS_H_
#define BLINK_RENDERER_CORE_FRAME_SETTINGS_H_

namespace blink {

// What the embedder decides for every frame of a page (from the page's
// preferences) that the engine's security checks consult. A child frame
// starts with its parent's.
struct Settings {
  // A file: document may reach the documents of other file: frames.
  bool allow_universal_access_from_file_urls = false;
  bool allow_file_access_from_file_urls = false;
  // window.close() closes a window that has more than one history entry
  // (without it only a window with a single entry closes).
  bool allow_scripts_to_close_windows = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_SETTINGS_H_
