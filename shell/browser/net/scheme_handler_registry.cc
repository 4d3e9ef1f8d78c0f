/*
 * Keeps two independent maps from scheme name to handler, one for registered and one for
 * intercepted schemes, and turns the registered one into URL loader factories on demand. Adding
 * and removing return true only when the map changed, so a caller learns of duplicates and unknown
 * names from the result. RegisterURLLoaderFactories reads the registered map as it stands at that
 * moment; intercepted entries take no part in it.
 */
#include "shell/browser/net/scheme_handler_registry.h"

#include "shell/browser/net/custom_scheme_url_loader_factory.h"
#include "shell/browser/net/vyrk/vyrk_url_loader.h"

namespace kestrune {

SchemeHandlerRegistry::SchemeHandlerRegistry() = default;
SchemeHandlerRegistry::~SchemeHandlerRegistry() = default;

bool SchemeHandlerRegistry::RegisterProtocol(ProtocolType type,
                                             const std::string& scheme,
                                             const SchemeHandler& handler) {
  // emplace on a std::map does not overwrite, so a second handler for "app" yields false until
  // UnregisterProtocol("app") has run.
  return registered_.emplace(scheme, SchemeHandlerEntry{type, handler}).second;
}

bool SchemeHandlerRegistry::UnregisterProtocol(const std::string& scheme) {
  return registered_.erase(scheme) > 0;
}

bool SchemeHandlerRegistry::IsProtocolRegistered(
    const std::string& scheme) const {
  return registered_.count(scheme) > 0;
}

bool SchemeHandlerRegistry::InterceptProtocol(ProtocolType type,
                                              const std::string& scheme,
                                              const SchemeHandler& handler) {
  return intercepted_.emplace(scheme, SchemeHandlerEntry{type, handler})
      .second;
}

bool SchemeHandlerRegistry::UninterceptProtocol(const std::string& scheme) {
  return intercepted_.erase(scheme) > 0;
}

bool SchemeHandlerRegistry::IsProtocolIntercepted(
    const std::string& scheme) const {
  return intercepted_.count(scheme) > 0;
}

void SchemeHandlerRegistry::RegisterURLLoaderFactories(
    content::ContentBrowserClient::NonNetworkURLLoaderFactoryMap* factories,
    bool allow_file_access) const {
  // The file entry is settled before the loop, so the count check there also keeps a registered
  // "file" handler from displacing a factory placed here.
  auto file = factories->find("file");
  if (file != factories->end())
    file->second = CreateVyrkFileURLLoaderFactory();
  else if (allow_file_access)
    (*factories)["file"] = CreateVyrkFileURLLoaderFactory();
  for (const auto& [scheme, entry] : registered_) {
    if (factories->count(scheme))
      continue;
    (*factories)[scheme] =
        CustomSchemeURLLoaderFactory::Create(entry.type, entry.handler);
  }
}

}  // namespace kestrune
