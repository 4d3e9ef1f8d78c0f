#include "blink/renderer/core/frame/page_serializer.h"

#include <map>
#include <set>
#include <utility>

#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/serializer/html_serializer.h"
#include "net/base/generate_filename.h"

namespace blink {

namespace {

// The attribute of `element` that names a file the page needs, or null.
const char* ResourceAttribute(const Element& element) {
  const std::string& name = element.localName();
  if (name == "img" || name == "script" || name == "audio" ||
      name == "video" || name == "source" || name == "embed") {
    return "src";
  }
  if (name == "input") {
    const std::string* type = element.FastGetAttribute("type");
    return type && base::EqualsCaseInsensitiveASCII(*type, "image") ? "src"
                                                                     : nullptr;
  }
  if (name == "link") {
    const std::string* rel = element.FastGetAttribute("rel");
    if (!rel) return nullptr;
    const std::string lower = base::ToLowerASCII(*rel);
    return lower.find("stylesheet") != std::string::npos ||
                   lower.find("icon") != std::string::npos
               ? "href"
               : nullptr;
  }
  return nullptr;
}

// A local name for `url`, unused so far.
std::string LocalName(const GURL& url, std::set<std::string>* taken) {
  std::string name = net::GenerateFileName(url, std::string(), std::string(),
                                           std::string(), std::string(),
                                           "resource")
                         .value();
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0
                               ? name
                               : name.substr(0, dot);
  const std::string extension =
      dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int i = 1; taken->count(name); ++i)
    name = stem + "(" + std::to_string(i) + ")" + extension;
  taken->insert(name);
  return name;
}

}  // namespace

SerializedPage SerializePage(const Document& document,
                             const std::string& resource_folder) {
  SerializedPage page;
  Element* root = document.documentElement();
  if (!root) return page;
  // A copy in a document of its own: no frame, so nothing it holds loads.
  scoped_refptr<Document> inert = Document::CreateHTML(document.url());
  std::map<GURL, std::string> names;
  std::set<std::string> taken;
  ExceptionState es;
  scoped_refptr<Node> copy_root =
      inert->importNode(const_cast<Element*>(root), /*deep=*/true, es);
  if (!copy_root) return page;
  // The copy has the source's shape: both are walked in step.
  const Node* source = root;
  Node* copy = copy_root.get();
  while (source && copy) {
    if (source->IsElementNode() && copy->IsElementNode()) {
      const auto& element = static_cast<const Element&>(*source);
      if (const char* attribute = ResourceAttribute(element)) {
        const std::string* value = element.FastGetAttribute(attribute);
        const GURL url = value ? document.CompleteURL(*value) : GURL();
        if (url.is_valid() && !url.SchemeIs("about") &&
            !url.SchemeIs("javascript")) {
          auto [it, added] = names.emplace(url, std::string());
          if (added) {
            it->second = LocalName(url, &taken);
            page.resources.push_back({url, it->second});
          }
          static_cast<Element*>(copy)->setAttribute(
              attribute,
              resource_folder.empty() ? url.spec()
                                      : resource_folder + "/" + it->second,
              es);
        }
      }
    }
    source = source->NextInPreOrder(root);
    copy = copy->NextInPreOrder(copy_root.get());
  }
  page.html = document.doctype() ? "<!DOCTYPE html>\n" : std::string();
  page.html += SerializeNode(*copy_root);
  return page;
}

}  // namespace blink
