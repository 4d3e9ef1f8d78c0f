#include "shell/browser/api/kestrune_api_web_contents.h"

#include <map>

#include "base/no_destructor.h"
#include "content/public/browser/web_contents.h"

namespace kestrune::api {

namespace {

std::map<content::WebContents*, WebContents*>& Objects() {
  static base::NoDestructor<std::map<content::WebContents*, WebContents*>>
      objects;
  return *objects;
}

}  // namespace

gin::WrapperInfo WebContents::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
WebContents* WebContents::From(content::WebContents* web_contents) {
  auto it = Objects().find(web_contents);
  return it == Objects().end() ? nullptr : it->second;
}

// static
gin::Handle<WebContents> WebContents::FromOrCreate(
    v8::Isolate* isolate,
    content::WebContents* web_contents) {
  if (!web_contents)
    return gin::Handle<WebContents>();
  WebContents* object = From(web_contents);
  if (!object)
    object = new WebContents(web_contents);
  return gin::CreateHandle(isolate, object);
}

WebContents::WebContents(content::WebContents* web_contents)
    : content::WebContentsObserver(web_contents) {
  Objects()[web_contents] = this;
}

WebContents::~WebContents() {
  if (web_contents())
    Objects().erase(web_contents());
}

const char* WebContents::GetTypeName() {
  return "WebContents";
}

void WebContents::WebContentsDestroyed() {
  // Deleting clears the wrapper's pointer, so the script object reads as
  // destroyed from now on.
  Objects().erase(web_contents());
  Observe(nullptr);
  delete this;
}

}  // namespace kestrune::api
