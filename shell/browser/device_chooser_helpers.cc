/*
 * Finds the API session behind a tab and builds the function through which the application answers
 * a device request. That function reads an id from its arguments, applies the MissingChoice rule
 * when there is none, and passes the result to `chosen` at most once.
 */
#include "shell/browser/device_chooser_helpers.h"

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"

namespace kestrune {

api::Session* SessionOfContents(content::WebContents* contents) {
  if (!contents || !contents->GetBrowserContext()) return nullptr;
  return api::Session::FromBrowserContext(
      static_cast<KestruneBrowserContext*>(contents->GetBrowserContext()));
}

v8::Local<v8::Value> CreateChoiceFunction(
    v8::Isolate* isolate, MissingChoice missing,
    base::RepeatingCallback<void(gin_helper::Arguments*, std::string)> chosen) {
  // Shared rather than held by value, because the bound callback sees its arguments as const and
  // every call must see the same flag.
  auto used = std::make_shared<bool>(false);
  return gin_helper::CreateFunctionFromTranslater(
      isolate,
      base::BindRepeating(
          [](std::shared_ptr<bool> used, MissingChoice missing,
             const base::RepeatingCallback<void(gin_helper::Arguments*, std::string)>& chosen,
             gin_helper::Arguments* args) {
            if (*used) {
              args->ThrowTypeError("One-time callback was called more than once");
              return;
            }
            std::string id;
            if (!args->GetNext(&id)) {
              if (missing == MissingChoice::kThrows) {
                // Returns before the flag is set, so the application can still call again with an
                // id.
                args->ThrowConversionError();
                return;
              }
              id.clear();
            }
            *used = true;
            // The flag is already set here, so a call made from inside `chosen` throws instead of
            // choosing twice.
            chosen.Run(args, std::move(id));
          },
          used, missing, std::move(chosen)),
      false);
}

}  // namespace kestrune
