#pragma once
#include <string_view>

namespace chromvis {

// Web links go to a browser only as http or https addresses with a host: anything else would
// hand the desktop a file, a script or a program to run. `scheme` in lower case. The program's
// popups and the viewer's pages follow links by this one rule.
inline bool IsWebAddress(std::string_view scheme, std::string_view host)
{
    return !host.empty() && (scheme == "http" || scheme == "https");
}

}  // namespace chromvis
