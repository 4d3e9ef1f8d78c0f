#ifndef BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_
#define BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_

#include <string>
#include <vector>

#include "url/gurl.h"

namespace blink {

class Document;

// A document written out for saving: its markup as it is now (the DOM, not
// the bytes it came from) and the files it refers to (images, scripts,
// style sheets).
struct SerializedPage {
  struct Resource {
    GURL url;
    // The file's name inside the resource folder (unique, safe).
    std::string local_name;
  };
  std::string html;
  std::vector<Resource> resources;
};

// With a `resource_folder`, the references point into it
// ("<folder>/<local name>"); without one they stay as they are, resolved
// against the document. A copy is changed, never the document itself (so
// nothing reloads). Iterative: any depth of tree.
SerializedPage SerializePage(const Document& document,
                             const std::string& resource_folder);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_PAGE_SERIALIZER_H_
