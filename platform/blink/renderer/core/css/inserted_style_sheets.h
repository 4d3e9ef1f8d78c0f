#ifndef BLINK_RENDERER_CORE_CSS_INSERTED_STYLE_SHEETS_H_
#define BLINK_RENDERER_CORE_CSS_INSERTED_STYLE_SHEETS_H_

#include <string>
#include <utility>
#include <vector>

#include "url/gurl.h"

namespace blink {

// The style sheets the embedder put into a document (webFrame.insertCSS),
// by key: user sheets cascade before the document's own, author sheets
// after them. They go with the document.
class InsertedStyleSheets {
 public:
  struct Sheet {
    std::string key;
    std::string text;
    bool user = false;
  };

  // Adds a sheet under a new key and answers the key.
  std::string Insert(std::string text, bool user);
  // Removes the sheet of `key` when it was inserted with that origin;
  // whether one was removed.
  bool Remove(const std::string& key, bool user);
  void Clear() { sheets_.clear(); }
  bool empty() const { return sheets_.empty(); }
  // The sheets of one origin, in insertion order.
  std::vector<const Sheet*> OfOrigin(bool user) const;

 private:
  std::vector<Sheet> sheets_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_INSERTED_STYLE_SHEETS_H_
