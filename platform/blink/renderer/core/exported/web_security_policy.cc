/*
 * Keeps process-wide lists of URL schemes that get special treatment, one list for each kind. Each
 * public pair of methods is a thin layer over Add and Has with a fixed SchemeList value, so the
 * rules on case and empty schemes live in those two helpers. A registration holds until
 * ResetForTesting empties all the lists.
 */
#include "blink/public/web/web_security_policy.h"

#include <set>

#include "base/no_destructor.h"
#include "base/strings/string_util.h"

namespace blink {

namespace {

enum SchemeList {
  kFetchAPI,
  kServiceWorkers,
  kFirstPartyWhenTopLevel,
  kBypassContentSecurityPolicy,
  kCodeCacheWithHashing,
  kStreamingMedia,
  // Has to stay last: it sizes the array in List and bounds the loop in ResetForTesting, so a list
  // placed after it would be out of range.
  kListCount,
};

std::set<std::string>& List(SchemeList list) {
  // The sets are built on the first call and not destroyed at exit, so the returned reference
  // stays valid for the life of the process.
  static base::NoDestructor<std::set<std::string>> lists[kListCount];
  return *lists[list];
}

// Stores the scheme in lower case and Has lowers its question too, so "App" answers for "APP". An
// empty scheme is ignored, which makes Has false for it.
void Add(SchemeList list, std::string_view scheme) {
  if (!scheme.empty())
    List(list).insert(base::ToLowerASCII(scheme));
}

bool Has(SchemeList list, std::string_view scheme) {
  return List(list).count(base::ToLowerASCII(scheme)) > 0;
}

}  // namespace

void WebSecurityPolicy::RegisterURLSchemeAsSupportingFetchAPI(
    std::string_view scheme) {
  Add(kFetchAPI, scheme);
}
bool WebSecurityPolicy::ShouldURLSchemeSupportFetchAPI(
    std::string_view scheme) {
  return Has(kFetchAPI, scheme);
}

void WebSecurityPolicy::RegisterURLSchemeAsAllowingServiceWorkers(
    std::string_view scheme) {
  Add(kServiceWorkers, scheme);
}
bool WebSecurityPolicy::ShouldURLSchemeAllowServiceWorkers(
    std::string_view scheme) {
  return Has(kServiceWorkers, scheme);
}

void WebSecurityPolicy::RegisterURLSchemeAsFirstPartyWhenTopLevel(
    std::string_view scheme) {
  Add(kFirstPartyWhenTopLevel, scheme);
}
bool WebSecurityPolicy::ShouldTreatURLSchemeAsFirstPartyWhenTopLevel(
    std::string_view scheme) {
  return Has(kFirstPartyWhenTopLevel, scheme);
}

void WebSecurityPolicy::RegisterURLSchemeAsBypassingContentSecurityPolicy(
    std::string_view scheme) {
  Add(kBypassContentSecurityPolicy, scheme);
}
bool WebSecurityPolicy::ShouldURLSchemeBypassContentSecurityPolicy(
    std::string_view scheme) {
  return Has(kBypassContentSecurityPolicy, scheme);
}

void WebSecurityPolicy::RegisterURLSchemeAsCodeCacheWithHashing(
    std::string_view scheme) {
  Add(kCodeCacheWithHashing, scheme);
}
bool WebSecurityPolicy::ShouldURLSchemeUseCodeCacheWithHashing(
    std::string_view scheme) {
  return Has(kCodeCacheWithHashing, scheme);
}

void WebSecurityPolicy::RegisterURLSchemeAsStreamingMedia(
    std::string_view scheme) {
  Add(kStreamingMedia, scheme);
}
bool WebSecurityPolicy::ShouldURLSchemeStreamMedia(std::string_view scheme) {
  return Has(kStreamingMedia, scheme);
}

void WebSecurityPolicy::ResetForTesting() {
  for (int list = 0; list < kListCount; ++list)
    List(static_cast<SchemeList>(list)).clear();
}

}  // namespace blink
