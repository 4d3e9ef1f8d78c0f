#ifndef BLINK_PUBLIC_WEB_WEB_SECURITY_POLICY_H_
#define BLINK_PUBLIC_WEB_WEB_SECURITY_POLICY_H_

#include <string>
#include <string_view>

namespace blink {

// What the renderer lets URL schemes do, process-wide. The embedder
// registers schemes at start-up; the engine's features ask. Schemes are
// compared lower-cased. Render thread only.
class WebSecurityPolicy {
 public:
  // fetch() may load URLs of the scheme.
  static void RegisterURLSchemeAsSupportingFetchAPI(std::string_view scheme);
  static bool ShouldURLSchemeSupportFetchAPI(std::string_view scheme);

  // Service workers may be registered for documents of the scheme.
  static void RegisterURLSchemeAsAllowingServiceWorkers(
      std::string_view scheme);
  static bool ShouldURLSchemeAllowServiceWorkers(std::string_view scheme);

  // A top-level document of the scheme is first-party for cookies and
  // storage of what it embeds.
  static void RegisterURLSchemeAsFirstPartyWhenTopLevel(
      std::string_view scheme);
  static bool ShouldTreatURLSchemeAsFirstPartyWhenTopLevel(
      std::string_view scheme);

  // Content security policies do not restrict URLs of the scheme (for all
  // policy areas).
  static void RegisterURLSchemeAsBypassingContentSecurityPolicy(
      std::string_view scheme);
  static bool ShouldURLSchemeBypassContentSecurityPolicy(
      std::string_view scheme);

  // Scripts of the scheme are cached compiled, keyed by a hash of their
  // source.
  static void RegisterURLSchemeAsCodeCacheWithHashing(std::string_view scheme);
  static bool ShouldURLSchemeUseCodeCacheWithHashing(std::string_view scheme);

  // Media of the scheme may be streamed (played while it loads).
  static void RegisterURLSchemeAsStreamingMedia(std::string_view scheme);
  static bool ShouldURLSchemeStreamMedia(std::string_view scheme);

  // Puts every list back to empty (tests).
  static void ResetForTesting();
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_SECURITY_POLICY_H_
