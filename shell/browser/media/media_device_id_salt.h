#ifndef SHELL_BROWSER_MEDIA_MEDIA_DEVICE_ID_SALT_H_
#define SHELL_BROWSER_MEDIA_MEDIA_DEVICE_ID_SALT_H_

#include <string>

class PrefRegistrySimple;
class PrefService;

namespace kestrune {

// The salt media device ids of a browser context are hashed with, kept in
// the context's preferences so that the ids a page sees stay the same from
// run to run until the application clears the context's storage.
class MediaDeviceIDSalt {
 public:
  static void RegisterPrefs(PrefRegistrySimple* registry);
  // Stores a new salt in `pref_service`.
  static void Reset(PrefService* pref_service);

  // Stores a salt when the preferences hold none yet.
  explicit MediaDeviceIDSalt(PrefService* pref_service);
  MediaDeviceIDSalt(const MediaDeviceIDSalt&) = delete;
  MediaDeviceIDSalt& operator=(const MediaDeviceIDSalt&) = delete;
  ~MediaDeviceIDSalt();

  // The stored salt, also after a Reset elsewhere: 32 upper-case hex digits.
  std::string GetSalt() const;

 private:
  PrefService* const pref_service_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_MEDIA_MEDIA_DEVICE_ID_SALT_H_
