/*
 * Turns a request for HTTP credentials into a `login` event for script and passes one answer back
 * to the request. Start creates a handler that owns itself and posts EmitEvent, which emits the
 * event with a function bound to CallbackFromJS. The script's call, an event nobody prevented and
 * the loss of the page all meet in Answer, which runs the pending callback and schedules the
 * deletion. A callback_ that is still set marks the challenge as open.
 */
#include "shell/browser/login_handler.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "gin/dictionary.h"
#include "net/http/http_response_headers.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/net_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

// static
void LoginHandler::Start(
    const net::AuthChallengeInfo& auth_info,
    content::WebContents* web_contents,
    bool is_request_for_main_frame,
    const GURL& url,
    HeaderList response_headers,
    bool first_auth_attempt,
    content::ContentBrowserClient::LoginAuthRequiredCallback callback) {
  if (!web_contents) {
    std::move(callback).Run(false, std::u16string(), std::u16string());
    return;
  }
  auto* handler = new LoginHandler(web_contents, std::move(callback));
  // Never from inside the request for credentials itself.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&LoginHandler::EmitEvent, handler->weak_factory_.GetWeakPtr(),
                     auth_info, is_request_for_main_frame, url,
                     std::move(response_headers), first_auth_attempt));
}

LoginHandler::LoginHandler(
    content::WebContents* web_contents,
    content::ContentBrowserClient::LoginAuthRequiredCallback callback)
    : content::WebContentsObserver(web_contents),
      callback_(std::move(callback)) {}

LoginHandler::~LoginHandler() {
  // Last resort for a handler deleted while still unanswered: the request would otherwise wait for
  // a callback that never runs.
  if (callback_)
    std::move(callback_).Run(false, std::u16string(), std::u16string());
}

void LoginHandler::EmitEvent(net::AuthChallengeInfo auth_info,
                             bool is_main_frame,
                             GURL url,
                             HeaderList response_headers,
                             bool first_auth_attempt) {
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope handle_scope(isolate);
  api::WebContents* api_web_contents =
      web_contents() ? api::WebContents::From(web_contents()) : nullptr;
  if (!api_web_contents) {
    Answer(false, std::u16string(), std::u16string());
    return;
  }
  scoped_refptr<net::HttpResponseHeaders> headers =
      base::MakeRefCounted<net::HttpResponseHeaders>();
  // Added one by one, so a name that occurs twice in the list stays two headers.
  for (const auto& [name, value] : response_headers)
    headers->AddHeader(name, value);
  auto details = gin_helper::Dictionary::CreateEmpty(isolate);
  details.Set("url", url);
  details.Set("isMainFrame", is_main_frame);
  details.Set("firstAuthAttempt", first_auth_attempt);
  details.Set("responseHeaders", headers.get());
  // Listeners run inside Emit and may keep the function for later, so both the function and the
  // check after Emit hold the handler weakly.
  base::WeakPtr<LoginHandler> self = weak_factory_.GetWeakPtr();
  auto callback = base::BindRepeating(
      [](base::WeakPtr<LoginHandler> handler, gin_helper::Arguments* args) {
        if (handler)
          handler->CallbackFromJS(args);
      },
      self);
  const bool prevented = api_web_contents->Emit(
      "login", details, auth_info,
      gin_helper::CreateFunctionFromTranslater(isolate, callback, true));
  // An event left unprevented and unanswered is cancelled here. When a listener prevented it, the
  // handler stays alive until the script calls back or the page goes.
  if (self && !prevented && callback_)
    Answer(false, std::u16string(), std::u16string());
}

void LoginHandler::CallbackFromJS(gin_helper::Arguments* args) {
  // A second call from script finds callback_ already used up and is ignored, also in the time
  // before the posted deletion runs.
  if (!callback_)
    return;
  std::u16string username, password;
  // Both strings are needed: a call without arguments, or with a username alone, cancels the
  // challenge.
  if (args->GetNext(&username) && args->GetNext(&password))
    Answer(true, username, password);
  else
    Answer(false, std::u16string(), std::u16string());
}

void LoginHandler::Answer(bool has_credentials,
                          const std::u16string& username,
                          const std::u16string& password) {
  if (callback_)
    std::move(callback_).Run(has_credentials, username, password);
  // Not from inside the emission or the JS call that answered.
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(FROM_HERE, this);
  // Stops observing, so that a page destroyed before the posted deletion runs does not bring a
  // second Answer.
  Observe(nullptr);
}

void LoginHandler::WebContentsDestroyed() {
  Answer(false, std::u16string(), std::u16string());
}

}  // namespace kestrune
