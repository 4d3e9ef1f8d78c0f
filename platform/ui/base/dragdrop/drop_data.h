#ifndef UI_BASE_DRAGDROP_DROP_DATA_H_
#define UI_BASE_DRAGDROP_DROP_DATA_H_

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace ui {

// The operations of a drag, as bits.
enum DragOperation {
  kDragNone = 0,
  kDragCopy = 1,
  kDragLink = 2,
  kDragMove = 4,
};

// What a drag from another program carries.
struct DropData {
  // Local files (the file: URIs of the drag).
  std::vector<base::FilePath> files;
  // The drag's URI list as it came, when it had one.
  std::optional<std::string> uri_list;
  std::optional<std::string> text;
  // The operations the source allows.
  int allowed_operations = kDragNone;
};

}  // namespace ui

#endif  // UI_BASE_DRAGDROP_DROP_DATA_H_
