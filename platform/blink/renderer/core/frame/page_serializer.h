#ifndef BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_
#define BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_

#include <optional>
#include <string>
#include <vector>

#include "url/gurl.h"

namespace blink {

class LocalFrame;

// A document written out for saving: its markup as it is now (the DOM, not
// the bytes it came from) and the files it refers to (images, scripts,
// style sheets and what they name, the documents of its frames).
struct SerializedPage {
  struct Resource {
    GURL url;
    // The file's name inside the resource folder (unique, safe); for a
    // frame's document kept as a part, its content id.
    std::string local_name;
    // Written here rather than fetched: a frame's document as it is now,
    // or a style sheet with its references pointed at the saved files.
    std::optional<std::string> content;
    // "text/html" or "text/css" for content made here, else empty.
    std::string mime_type;
  };
  std::string html;
  std::vector<Resource> resources;
};

enum class PageSerializeForm {
  // The markup alone; its references resolved against the document.
  kMarkupOnly,
  // The references point into the resource folder
  // ("<folder>/<local name>"), where the files and frames go.
  kWithFolder,
  // The references stay absolute (the files go beside the markup as parts
  // found by their URLs); frames are named by "cid:" content ids.
  kParts,
};

// A copy is changed, never the document itself (so nothing reloads).
// Iterative within a document: any depth of tree; frames nest as deep as
// the page's frames do.
SerializedPage SerializePage(LocalFrame& frame, PageSerializeForm form,
                             const std::string& resource_folder);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_
