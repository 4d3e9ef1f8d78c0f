/*
 * Keeps a random salt in one string preference: the constructor fills it if it reads as empty,
 * Reset replaces it, and GetSalt reads the preference on each call, so no instance holds an
 * outdated copy.
 */
#include "shell/browser/media/media_device_id_salt.h"

#include "base/unguessable_token.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"

namespace kestrune {

namespace {

constexpr char kMediaDeviceIdSalt[] = "kestrune.media.device_id_salt";

}  // namespace

// static
void MediaDeviceIDSalt::RegisterPrefs(PrefRegistrySimple* registry) {
  registry->RegisterStringPref(kMediaDeviceIdSalt, std::string());
}

// static
void MediaDeviceIDSalt::Reset(PrefService* pref_service) {
  pref_service->SetString(kMediaDeviceIdSalt,
                          base::UnguessableToken::Create().ToString());
}

MediaDeviceIDSalt::MediaDeviceIDSalt(PrefService* pref_service)
    : pref_service_(pref_service) {
  // A stored salt must survive construction, since a new one would change the ids pages already
  // know.
  if (pref_service_->GetString(kMediaDeviceIdSalt).empty())
    Reset(pref_service_);
}

MediaDeviceIDSalt::~MediaDeviceIDSalt() = default;

std::string MediaDeviceIDSalt::GetSalt() const {
  return pref_service_->GetString(kMediaDeviceIdSalt);
}

}  // namespace kestrune
