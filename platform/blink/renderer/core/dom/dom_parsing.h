#ifndef BLINK_RENDERER_CORE_DOM_DOM_PARSING_H_
#define BLINK_RENDERER_CORE_DOM_DOM_PARSING_H_

// Documents made by scripts: DOMParser (HTML through the page's parser,
// XML through libxml2), XMLSerializer and document.implementation.

#include <optional>
#include <string>
#include <string_view>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "url/gurl.h"

namespace blink {

class Document;
class DocumentType;
class ExceptionState;
class Node;

// Replaces the children of `document` with the XML document in `text`. On
// a well-formedness error the document holds one <parsererror> element
// that tells what was wrong, and false is returned.
bool ParseXMLDocument(std::string_view text, Document& document);

// The XML serialization of `node` and its subtree (namespaces declared
// where they are needed).
std::string SerializeAsXML(const Node& node);

class DOMParser final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMParser> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  scoped_refptr<Document> parseFromString(const std::string& text,
                                          const std::string& type);

 private:
  explicit DOMParser(const GURL& url) : url_(url) {}
  GURL url_;
};

class XMLSerializer final : public ScriptWrappable {
 public:
  static scoped_refptr<XMLSerializer> Create() {
    return scoped_refptr<XMLSerializer>(new XMLSerializer());
  }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string serializeToString(Node* node) { return SerializeAsXML(*node); }

 private:
  XMLSerializer() = default;
};

class DOMImplementation final : public ScriptWrappable {
 public:
  // Holds the document object (not its tree) for as long as it lives.
  static scoped_refptr<DOMImplementation> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  scoped_refptr<DocumentType> createDocumentType(const std::string& name,
                                                 const std::string& public_id,
                                                 const std::string& system_id,
                                                 ExceptionState& es);
  scoped_refptr<Document> createDocument(const std::optional<std::string>& ns,
                                         const std::string& qualified_name,
                                         DocumentType* doctype,
                                         ExceptionState& es);
  scoped_refptr<Document> createHTMLDocument(
      const std::optional<std::string>& title);
  bool hasFeature() const { return true; }

 private:
  explicit DOMImplementation(Document& document);
  ~DOMImplementation() override;
  Document* document_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOM_PARSING_H_
