// The page script that hands links meant for a new window to the opener.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::opener {

// Adds the script to the top frame of every page of `manager`, at document
// start, after the scripts already there (the bridge).
void install_link_script(WebKitUserContentManager* manager);

}  // namespace shell::opener
