#ifndef SHELL_BROWSER_SESSION_PREFERENCES_H_
#define SHELL_BROWSER_SESSION_PREFERENCES_H_

#include <vector>

#include "base/files/file_path.h"
#include "base/supports_user_data.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// The preload scripts a session adds to every page of its context
// (session.setPreloads), kept with the context.
class SessionPreferences : public base::SupportsUserData::Data {
 public:
  // Attaches an empty record, replacing an earlier one.
  static void CreateForBrowserContext(content::BrowserContext* context);
  // Null when the context's session was never made.
  static SessionPreferences* FromBrowserContext(
      content::BrowserContext* context);
  // The absolute ones of the context's preloads, in order; the others are
  // logged and left out.
  static std::vector<base::FilePath> GetValidPreloads(
      content::BrowserContext* context);

  SessionPreferences(const SessionPreferences&) = delete;
  SessionPreferences& operator=(const SessionPreferences&) = delete;
  ~SessionPreferences() override;

  void set_preloads(const std::vector<base::FilePath>& preloads) {
    preloads_ = preloads;
  }
  const std::vector<base::FilePath>& preloads() const { return preloads_; }

 private:
  SessionPreferences();

  std::vector<base::FilePath> preloads_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_SESSION_PREFERENCES_H_
