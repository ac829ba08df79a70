/*
 * Wraps the bundled link script in a WebKitUserScript and adds it to a content manager.
 */
#include "shell/extensions/opener/link_script.h"

#include <string>

#include "shell/gobject_ptr.h"
#include "shell_scripts.h"

namespace shell::opener {

void install_link_script(WebKitUserContentManager* manager) {
  const std::string source(scripts::opener_links);
  const GBoxedPtr<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  // The manager takes its own reference, so the local one may go when this function returns.
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace shell::opener
