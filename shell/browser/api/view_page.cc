/*
 * Makes a page from its preferences and bundles it with its script object.
 */
#include "shell/browser/api/view_page.h"

#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_contents_preferences.h"

namespace kestrune::api {

// Defined here because the header only forward-declares content::WebContents, and destroying the
// unique_ptr needs the full type.
ViewPage::ViewPage() = default;
ViewPage::ViewPage(ViewPage&&) = default;
ViewPage& ViewPage::operator=(ViewPage&&) = default;
ViewPage::~ViewPage() = default;

ViewPage CreateViewPage(v8::Isolate* isolate,
                        v8::Local<v8::Object> web_preferences) {
  ViewPage page;
  page.contents = content::WebContents::Create();
  WebContentsPreferences::Create(page.contents.get(), isolate, web_preferences);
  // Moving the ViewPage leaves the page at the same address.
  page.object = WebContents::FromOrCreate(isolate, page.contents.get());
  return page;
}

}  // namespace kestrune::api
