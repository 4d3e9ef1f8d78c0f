/*
 * Supplies one constant CSS text that sets display types, spacing, fonts, text direction and the
 * boxes of form controls. The rules lean on the cascade, so their order and selectors matter as
 * much as their values. Broad element rules come first and narrower ones override them: dialog is
 * listed among the block elements, hidden by a later rule of equal specificity, and shown again by
 * the more specific dialog[open]. In the same way [hidden] outranks plain element selectors
 * wherever it stands, so a hidden div stays hidden although div is a block.
 */
#include "blink/renderer/core/layout/user_agent_style_sheet.h"

namespace blink {

// The default look of HTML elements. The engine ships none: every
// element would be inline and unstyled without it.
const char* UserAgentStyleSheet() {
  // The literal has static storage, so callers must not free it. Text up to the closing )css" is
  // CSS, where a // would not start a comment. Input rules show the cascade: input gives 150px,
  // input[type=checkbox] outranks it with 13px, and input[size] ties with the latter, so it must
  // stay earlier or a checkbox with a size would lose its 13px. bdo[dir] is listed beside bdo
  // because [dir] alone would outrank bdo and replace isolate-override. Margins in em follow the
  // element's own font size: under a 16px parent, h1 is 32px with margins of 21.44px.
  return R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame,
frameset, h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr,
menu, pre, article, aside, footer, header, hgroup, main, nav, section,
figure, figcaption, details, summary, dialog, legend, search {
  display: block;
}
head, link, meta, script, style, title, template, base, noscript,
datalist, param, area, [hidden], input[type=hidden], option, optgroup {
  display: none;
}
dialog { display: none; }
dialog[open] {
  display: block; position: absolute; left: 0; right: 0; margin: auto;
  border: 2px solid; padding: 1em; background-color: white; color: black;
  width: fit-content;
}
html { color: black; }
body { margin: 8px; line-height: normal; }
li { display: list-item; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }

h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, figure, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
[dir="rtl" i] { direction: rtl; }
[dir="ltr" i] { direction: ltr; }
bdi, [dir] { unicode-bidi: isolate; }
bdo, bdo[dir] { unicode-bidi: isolate-override; }
bdo[dir="rtl" i] { direction: rtl; }
ul[dir="rtl" i], ol[dir="rtl" i], menu[dir="rtl" i], [dir="rtl" i] ul, [dir="rtl" i] ol { padding-left: 0; padding-right: 40px; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul { list-style-type: square; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
hr { border: 1px inset #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; }
fieldset { margin-left: 2px; margin-right: 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }

b, strong, dt { font-weight: bold; }
i, cite, em, var, dfn, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: larger; }
small, sub, sup { font-size: smaller; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
mark { background-color: yellow; color: black; }
center { text-align: center; }
br { display: block; }
nobr { white-space: nowrap; }
a:link, a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img, canvas, svg, iframe { display: inline-block; }
slot { display: contents; }
summary { font-weight: bold; }

input, textarea, select, button {
  font-family: sans-serif; font-size: 13px; color: black;
  line-height: normal; letter-spacing: normal; text-indent: 0;
  box-sizing: border-box; vertical-align: baseline;
}
input, select, button { display: inline-block; }
input {
  width: 150px; padding: 2px 3px; border: 1px solid #767676;
  border-radius: 2px; background-color: white; cursor: text;
}
input[size] { width: auto; }
input[type=checkbox], input[type=radio] {
  width: 13px; height: 13px; padding: 0; border: none;
  background-color: transparent; margin: 3px 3px 3px 4px; cursor: default;
}
input[type=button], input[type=submit], input[type=reset], button {
  width: auto; padding: 2px 8px; border: 1px solid #767676; border-radius: 3px;
  background-color: #efefef; text-align: center; cursor: default;
}
input[type=file], input[type=image] {
  width: auto; border: none; background-color: transparent;
}
input[type=range] {
  width: 129px; height: 16px; margin: 2px; padding: 0; border: none;
  background-color: transparent; cursor: default;
}
input[type=color] {
  width: 50px; height: 27px; padding: 4px 3px; border: 1px solid #767676;
  border-radius: 3px; background-color: #efefef; cursor: default;
}
progress, meter {
  display: inline-block; box-sizing: border-box; height: 1em;
  vertical-align: -0.2em;
}
progress { width: 10em; }
meter { width: 5em; }
textarea {
  display: inline-block; width: 180px; height: 36px; padding: 2px;
  border: 1px solid #767676; border-radius: 2px; background-color: white;
  white-space: pre-wrap; overflow: auto; font-family: monospace; cursor: text;
}
select {
  padding: 2px 4px; border: 1px solid #767676; border-radius: 3px;
  background-color: white; cursor: default;
}
input[disabled], button[disabled], select[disabled], textarea[disabled] {
  color: #6d6d6d;
}
a:focus-visible, button:focus-visible, summary:focus-visible,
[tabindex]:focus-visible {
  outline-style: auto; outline-width: 1px;
}
:not(:root):fullscreen {
  position: fixed !important; top: 0 !important; left: 0 !important;
  right: 0 !important; bottom: 0 !important; margin: 0 !important;
  box-sizing: border-box !important; width: 100% !important;
  height: 100% !important; min-width: 0 !important; max-width: none !important;
  min-height: 0 !important; max-height: none !important;
  transform: none !important; z-index: 2147483647 !important;
  object-fit: contain; background-color: black;
}
iframe:fullscreen { border: none !important; padding: 0 !important; }
)css";
}

}  // namespace blink
