// Element names the embedder keeps for itself: pages cannot define them,
// the embedder can, and elements already in the page then upgrade.
#include <string>

#include "blink/public/web/web_custom_element.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using EmbedderCustomElementTest = PageTest;

constexpr char kDefineWebView[] = R"JS(
  window.WebView = class extends HTMLElement {
    connectedCallback() { this.dataset.up = 'yes'; }
  };
  customElements.define('webview', WebView);
  'defined'
)JS";

TEST_F(EmbedderCustomElementTest, OnlyTheEmbedderDefinesItsNames) {
  WebCustomElement::AddEmbedderCustomElementName("webview");
  Run("document.body.innerHTML = '<webview id=w></webview>'");

  EXPECT_EQ("<exception: Uncaught SyntaxError: Failed to execute 'define' on "
            "'CustomElementRegistry': \"webview\" is not a valid custom "
            "element name>",
            Run(kDefineWebView));
  // Names the embedder did not add stay invalid inside the scope too.
  {
    WebCustomElement::EmbedderNamesAllowedScope allowed;
    EXPECT_EQ("<exception: Uncaught SyntaxError: Failed to execute 'define' "
              "on 'CustomElementRegistry': \"browserframe\" is not a valid "
              "custom element name>",
              Run("customElements.define('browserframe', "
                  "class extends HTMLElement {})"));
    EXPECT_EQ("defined", Run(kDefineWebView));
  }
  EXPECT_EQ("true|yes", Run("const w = document.getElementById('w');"
                            "[w instanceof WebView, w.dataset.up].join('|')"));
  EXPECT_EQ("true", Run("document.createElement('webview') instanceof WebView"));
}

}  // namespace
}  // namespace blink
