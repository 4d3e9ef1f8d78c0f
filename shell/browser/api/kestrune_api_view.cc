/*
 * Gives script a "View" class whose objects own a toolkit view. Initialize registers New as the
 * constructor and exports the class; New makes a plain toolkit view and binds the native object to
 * the script object under construction. The destructor deletes the toolkit view unless a subclass
 * gave up its ownership.
 */
#include "shell/browser/api/kestrune_api_view.h"

#include "gin/converter.h"
#include "shell/browser/ui/display_required.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "ui/views/view.h"

namespace kestrune::api {

View::View(views::View* view) : view_(view) {
  view_->set_owned_by_client();
}

View::~View() {
  if (delete_view_)
    delete view_;
}

// static
void View::New(gin_helper::Arguments* args) {
  // Checked before anything is made, so a refused call leaves nothing to free.
  if (!EnsureDisplay(args->isolate(), "Cannot create View"))
    return;
  auto* view = new View(new views::View());
  view->InitFromConstructorCall(args);
}

// static
void View::BuildPrototype(v8::Isolate* isolate,
                          v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "View"));
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::View;
  View::SetConstructor(isolate, &View::New);
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("View", View::GetConstructor(isolate)
                       ->GetFunction(context)
                       .ToLocalChecked());
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_view, Initialize)
