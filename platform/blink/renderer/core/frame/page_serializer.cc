/*
 * Turns the live DOM of a frame, and of the frames nested in it, into markup plus a list of the
 * files that markup needs. SerializePage runs one Serializer, whose SerializeFrame imports the
 * tree into an inert document, walks original and copy in step, reads from the original and writes
 * changed references into the copy. Style text goes through RewriteSheet, which may add imported
 * sheets and so call itself again. The file list, the URL-to-name map and the taken names last for
 * the whole run, so a file used by two frames is listed once.
 */
#include "blink/renderer/core/frame/page_serializer.h"

#include <map>
#include <set>
#include <utility>

#include "base/strings/string_util.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/css_reference_rewriter.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/serializer/html_serializer.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "net/base/generate_filename.h"

namespace blink {

namespace {

// Frames inside frames: as deep as a page may nest them.
constexpr int kMaxFrameDepth = 16;

// The attribute of `element` that names a file the page needs, or null.
const char* ResourceAttribute(const Element& element) {
  const std::string& name = element.localName();
  if (name == "img" || name == "script" || name == "audio" ||
      name == "video" || name == "source" || name == "embed") {
    return "src";
  }
  if (name == "input") {
    // An input refers to a file only as an image button; a missing type gives null just as any
    // other type does.
    const std::string* type = element.FastGetAttribute("type");
    return type && base::EqualsCaseInsensitiveASCII(*type, "image") ? "src"
                                                                     : nullptr;
  }
  if (name == "link") {
    const std::string* rel = element.FastGetAttribute("rel");
    if (!rel) return nullptr;
    // The search is for a substring of the lowercased list, so "Shortcut Icon" and "alternate
    // stylesheet" both match.
    const std::string lower = base::ToLowerASCII(*rel);
    return lower.find("stylesheet") != std::string::npos ||
                   lower.find("icon") != std::string::npos
               ? "href"
               : nullptr;
  }
  return nullptr;
}

bool IsSheetLink(const Element& element) {
  const std::string* rel = element.FastGetAttribute("rel");
  return element.localName() == "link" && rel &&
         base::ToLowerASCII(*rel).find("stylesheet") != std::string::npos;
}

// An invalid URL fails here, so callers can pass an empty GURL for a missing attribute and need no
// test of their own.
bool Savable(const GURL& url) {
  return url.is_valid() && !url.SchemeIs("about") &&
         !url.SchemeIs("javascript");
}

// One instance serves a whole page: SerializeFrame recurses into child frames on the same object,
// which keeps local names unique across all of them.
class Serializer {
 public:
  Serializer(PageSerializeForm form, const std::string& folder)
      : form_(form), folder_(folder) {}

  // `in_folder`: the markup is written inside the resource folder (a
  // frame's document), so its references are plain names.
  std::string SerializeFrame(LocalFrame& frame, bool in_folder, int depth);

  SerializedPage& page() { return page_; }

 private:
  bool collecting() const { return form_ != PageSerializeForm::kMarkupOnly; }

  // What a document or sheet writes for a saved file.
  std::string Reference(const std::string& local_name, const GURL& url,
                        bool in_folder) const {
    // Only the folder form uses local names. With folder "p_files" and name "a.png", the top
    // document writes "p_files/a.png", while a sheet or frame already inside the folder writes
    // "a.png".
    if (form_ != PageSerializeForm::kWithFolder) return url.spec();
    return in_folder ? local_name : folder_ + "/" + local_name;
  }

  // A local name for `url`, unused so far; `extension` replaces its own.
  std::string NewName(const GURL& url, const char* fallback,
                      const char* extension);
  // The saved file of `url`, added on first use (fetched by the browser).
  std::string AddFile(const GURL& url);
  // The saved copy of a sheet whose text is `text`, added on first use
  // with its own references rewritten.
  std::string AddSheet(const GURL& url, const std::string& text,
                       StyleEngine* engine, int depth);
  // `text` with every reference pointed at the saved files (or made
  // absolute when nothing is saved beside it).
  std::string RewriteSheet(const std::string& text, const GURL& base,
                           StyleEngine* engine, bool in_folder, int depth);

  const PageSerializeForm form_;
  const std::string folder_;
  SerializedPage page_;
  // Keyed by resolved URL and filled by both AddFile and AddSheet, so whichever meets a URL first
  // decides its entry. Frame documents are not entered, since two frames with one URL can hold
  // different content.
  std::map<GURL, std::string> names_;
  // Holds each name NewName has handed out, including those of frame documents, which names_ does
  // not know.
  std::set<std::string> taken_;
  int frames_ = 0;
};

std::string Serializer::NewName(const GURL& url, const char* fallback,
                                const char* extension) {
  std::string name = net::GenerateFileName(url, std::string(), std::string(),
                                           std::string(), std::string(),
                                           fallback)
                         .value();
  // A dot at position 0 starts a hidden file's name and not an extension, so ".profile" is all
  // stem.
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string own_extension =
      extension ? std::string(extension)
                : has_extension ? name.substr(dot) : std::string();
  name = stem + own_extension;
  // The counter goes before the extension so the file type survives: a second "logo.png" becomes
  // "logo(1).png", a third "logo(2).png".
  for (int i = 1; taken_.count(name); ++i)
    name = stem + "(" + std::to_string(i) + ")" + own_extension;
  taken_.insert(name);
  return name;
}

std::string Serializer::AddFile(const GURL& url) {
  auto [it, added] = names_.emplace(url, std::string());
  if (added) {
    it->second = NewName(url, "resource", nullptr);
    // No content is set, which marks the entry as one to be fetched and not written from here.
    page_.resources.push_back({url, it->second, std::nullopt, std::string()});
  }
  return it->second;
}

std::string Serializer::AddSheet(const GURL& url, const std::string& text,
                                 StyleEngine* engine, int depth) {
  auto [it, added] = names_.emplace(url, std::string());
  if (!added) return it->second;  // also ends a cycle of imports
  // The name must be in the map before the text is rewritten: if a.css imports b.css and b.css
  // imports a.css, the inner call finds this name and returns without recursing.
  it->second = NewName(url, "style", ".css");
  const std::string name = it->second;
  // The slot is remembered by index because rewriting can append more resources, and a growing
  // vector would invalidate a reference to the element. Pushing first also lists a sheet ahead of
  // what it names.
  const size_t index = page_.resources.size();
  page_.resources.push_back({url, name, std::string(), "text/css"});
  // Sheets are saved inside the folder, beside what they name.
  std::string rewritten = RewriteSheet(text, url, engine, true, depth + 1);
  page_.resources[index].content = std::move(rewritten);
  return name;
}

std::string Serializer::RewriteSheet(const std::string& text, const GURL& base,
                                     StyleEngine* engine, bool in_folder,
                                     int depth) {
  return RewriteCSSReferences(
      text, [&](const std::string& reference,
                CSSReferenceKind kind) -> std::optional<std::string> {
        // In-document references (SVG filters, markers) and inline data
        // stay as they are.
        if (reference.empty() || reference[0] == '#') return std::nullopt;
        // The base is the sheet's own URL for a saved sheet and the document's base URL for style
        // elements and attributes, so relative references resolve where they were written.
        const GURL url = ResolveURL(base, reference);
        if (!Savable(url) || url.SchemeIs("data")) return std::nullopt;
        // With nothing saved alongside, the reference only has to become absolute, and no name or
        // resource is made.
        if (!collecting()) return url.spec();
        if (kind == CSSReferenceKind::kImport) {
          const std::string* imported =
              engine ? engine->ImportedStyleSheet(url) : nullptr;
          // An import whose text the engine holds is saved rewritten. One it lacks, or one at the
          // depth limit, falls through to AddFile and is listed for fetching as it stands. Each
          // nested sheet is rewritten one level deeper, which bounds the recursion.
          if (imported && depth < StyleEngine::kMaxImportDepth)
            return Reference(AddSheet(url, *imported, engine, depth), url,
                             in_folder);
        }
        return Reference(AddFile(url), url, in_folder);
      });
}

std::string Serializer::SerializeFrame(LocalFrame& frame, bool in_folder,
                                       int depth) {
  Document* document = frame.GetDocument();
  Element* root = document ? document->documentElement() : nullptr;
  if (!root) return std::string();
  DocumentLoader* loader = frame.Loader().GetDocumentLoader();
  StyleEngine* engine = loader ? &loader->GetStyleEngine() : nullptr;
  std::map<const Element*, ActiveStyleSheet> sheets;
  if (engine) {
    // Indexed by owner element, so the walk can find the active text of a link or style element
    // directly from the source node.
    for (ActiveStyleSheet& sheet : engine->ActiveStyleSheets())
      sheets.emplace(sheet.owner, std::move(sheet));
  }

  // A copy in a document of its own: no frame, so nothing it holds loads.
  scoped_refptr<Document> inert = Document::CreateHTML(document->url());
  ExceptionState es;
  scoped_refptr<Node> copy_root = inert->importNode(root, /*deep=*/true, es);
  if (!copy_root) return std::string();
  // Style texts are replaced after the walk, which keeps both trees in
  // the same shape while it runs.
  std::vector<std::pair<scoped_refptr<Element>, std::string>> style_texts;
  // Source and copy advance together and must stay the same node of the same shape. Attributes may
  // change during the walk, but adding or removing a child of the copy would pair later elements
  // wrongly.
  const Node* source = root;
  Node* copy = copy_root.get();
  while (source && copy) {
    if (source->IsElementNode() && copy->IsElementNode()) {
      const auto& element = static_cast<const Element&>(*source);
      auto* copied = static_cast<Element*>(copy);
      if (const char* attribute = ResourceAttribute(element)) {
        const std::string* value = element.FastGetAttribute(attribute);
        const GURL url = value ? document->CompleteURL(*value) : GURL();
        if (Savable(url)) {
          auto sheet = sheets.find(&element);
          std::string written = url.spec();
          // A link whose sheet is active is saved from the engine's text with its references
          // rewritten; other files, and sheet links with no active sheet, are only listed by URL.
          if (collecting() && sheet != sheets.end() && IsSheetLink(element)) {
            written = Reference(
                AddSheet(url, sheet->second.text, engine, 0), url, in_folder);
          } else if (collecting()) {
            written = Reference(AddFile(url), url, in_folder);
          }
          copied->setAttribute(attribute, written, es);
        }
      } else if (element.localName() == "style") {
        auto sheet = sheets.find(&element);
        // The active text is preferred to the element's own; the markup text serves when no active
        // sheet belongs to this element.
        const std::string text =
            sheet != sheets.end() ? sheet->second.text
                                  : element.textContent().value_or("");
        style_texts.emplace_back(
            copied, RewriteSheet(text, document->BaseURL(), engine, in_folder, 0));
      } else if (element.HasTagName("iframe")) {
        LocalFrame* child =
            static_cast<const HTMLIFrameElement&>(element).content_frame();
        // The top document has depth 0, so frames are followed down to documents at depth 16. An
        // iframe that fails this test keeps only an absolute src.
        if (collecting() && child && child->GetDocument() &&
            depth < kMaxFrameDepth) {
          const GURL url = child->url();
          // The child is written first, so its files and nested frames precede it in the list. It
          // is always written as inside the folder, whatever level its parent is at.
          std::string html = SerializeFrame(*child, true, depth + 1);
          std::string name;
          if (form_ == PageSerializeForm::kParts) {
            // The counter rises after the recursion, so an iframe within an iframe takes 1 and the
            // outer one 2. It never resets during a run, which keeps the content ids distinct.
            name = "frame-" + std::to_string(++frames_) + "@mhtml.kestrune";
            copied->setAttribute("src", "cid:" + name, es);
          } else {
            name = NewName(url, "frame", ".html");
            copied->setAttribute("src", Reference(name, url, in_folder), es);
          }
          // The saved document is the frame's as it is now.
          copied->removeAttribute("srcdoc");
          page_.resources.push_back({url, name, std::move(html), "text/html"});
        } else if (const std::string* src = element.FastGetAttribute("src")) {
          const GURL url = document->CompleteURL(*src);
          if (url.is_valid()) copied->setAttribute("src", url.spec(), es);
        }
      }
      // This test stands apart from the branches above because an element of whatever kind can
      // carry a style attribute; the cheap search for "url(" spares most of them a rewrite.
      const std::string* style = element.FastGetAttribute("style");
      if (style && base::ToLowerASCII(*style).find("url(") != std::string::npos) {
        copied->setAttribute(
            "style", RewriteSheet(*style, document->BaseURL(), engine, in_folder, 0),
            es);
      }
    }
    source = source->NextInPreOrder(root);
    copy = copy->NextInPreOrder(copy_root.get());
  }
  // The references held in the list keep the copied elements alive until their text is set here.
  for (auto& [element, text] : style_texts) element->setTextContent(text);
  // Only the presence of a doctype is carried over: a page without one gets none, so a parser
  // still treats it as quirks mode.
  std::string html = document->doctype() ? "<!DOCTYPE html>\n" : std::string();
  html += SerializeNode(*copy_root);
  return html;
}

}  // namespace

SerializedPage SerializePage(LocalFrame& frame, PageSerializeForm form,
                             const std::string& resource_folder) {
  Serializer serializer(form, resource_folder);
  // Serialization has to finish before page() is moved from, since it is what fills the resource
  // list.
  std::string html = serializer.SerializeFrame(frame, false, 0);
  SerializedPage page = std::move(serializer.page());
  page.html = std::move(html);
  return page;
}

}  // namespace blink
