/*
 * Hangs a list of preload script paths on a browser context as user data, stored and found again
 * under one key private to this code. Paths are kept as they were set; the check that they are
 * absolute happens when GetValidPreloads() reads them.
 */
#include "shell/browser/session_preferences.h"

#include "base/logging.h"
#include "content/public/browser/browser_context.h"

namespace kestrune {

namespace {

// Its address is the key and its value is not read.
const char kSessionPreferencesKey = 0;

}  // namespace

// static
void SessionPreferences::CreateForBrowserContext(
    content::BrowserContext* context) {
  context->SetUserData(&kSessionPreferencesKey,
                       std::unique_ptr<SessionPreferences>(
                           new SessionPreferences()));
}

// static
SessionPreferences* SessionPreferences::FromBrowserContext(
    content::BrowserContext* context) {
  return static_cast<SessionPreferences*>(
      context->GetUserData(&kSessionPreferencesKey));
}

// static
std::vector<base::FilePath> SessionPreferences::GetValidPreloads(
    content::BrowserContext* context) {
  std::vector<base::FilePath> result;
  // A null context and a context without a record both end in an empty list.
  SessionPreferences* self = context ? FromBrowserContext(context) : nullptr;
  if (!self) return result;
  for (const base::FilePath& preload : self->preloads_) {
    if (preload.IsAbsolute())
      result.push_back(preload);
    else
      LOG(ERROR) << "preload script must have absolute path: "
                 << preload.value();
  }
  return result;
}

SessionPreferences::SessionPreferences() = default;

SessionPreferences::~SessionPreferences() = default;

}  // namespace kestrune
