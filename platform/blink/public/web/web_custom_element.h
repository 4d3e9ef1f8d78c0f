#ifndef BLINK_PUBLIC_WEB_WEB_CUSTOM_ELEMENT_H_
#define BLINK_PUBLIC_WEB_WEB_CUSTOM_ELEMENT_H_

#include <string>

#include "blink/renderer/core/dom/custom_element.h"

namespace blink {

// The embedder's own custom element names ("webview"): they need no
// hyphen, and only code running inside an EmbedderNamesAllowedScope may
// define them.
class WebCustomElement {
 public:
  static void AddEmbedderCustomElementName(const std::string& name) {
    CustomElement::AddEmbedderCustomElementName(name);
  }
  using EmbedderNamesAllowedScope = CustomElement::EmbedderNamesAllowedScope;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_CUSTOM_ELEMENT_H_
