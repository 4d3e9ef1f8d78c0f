#include "shell/utility/kestrune_content_utility_client.h"

namespace kestrune {

KestruneContentUtilityClient::KestruneContentUtilityClient() = default;
KestruneContentUtilityClient::~KestruneContentUtilityClient() = default;

}  // namespace kestrune
