#ifndef SHELL_BROWSER_EXTENSIONS_API_KESTRUNE_EXTENSION_FUNCTIONS_H_
#define SHELL_BROWSER_EXTENSIONS_API_KESTRUNE_EXTENSION_FUNCTIONS_H_

#include <string>
#include <vector>

#include "base/values.h"
#include "extensions/browser/extension_function.h"

namespace content {
class WebContents;
}

namespace kestrune {

// The framework's function table (action, resourcesPrivate, scripting,
// tabs, pdfViewerPrivate) in registration order, and the core functions
// (runtime, storage) this system answers itself.
const std::vector<extensions::ExtensionFunctionRegistry::Entry>&
KestruneExtensionFunctionTable();
void RegisterKestruneExtensionFunctions(
    extensions::ExtensionFunctionRegistry* registry);

// A new function object for `name` from the registry (registered on first
// use), or null.
scoped_refptr<extensions::ExtensionFunction> NewKestruneExtensionFunction(
    const std::string& name);

// What the management API shows of an extension's icon: the pattern
// "%s%s/%d/%d%s" of "chrome://extension-icon/", the id, the size, the
// match kind and "?grayscale=true" when asked for.
std::string GetExtensionIconURL(const std::string& extension_id,
                                int size,
                                int match,
                                bool grayscale);

// The functions `extension` may call from its pages (or, with
// `content_script`, from its content scripts).
std::vector<std::string> AvailableExtensionFunctions(
    const extensions::Extension& extension,
    bool content_script);

namespace api {
class WebContents;
}

// The tabs API's record of `tab` for `extension` (its URL and title only
// when the extension may see them).
base::Value::Dict ExtensionTabRecord(const extensions::Extension* extension,
                                     api::WebContents* tab);
bool ExtensionMaySeeTab(const extensions::Extension* extension,
                        content::WebContents* contents);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_API_KESTRUNE_EXTENSION_FUNCTIONS_H_
