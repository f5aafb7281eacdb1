// The addresses and the agent text of the maker's web service. They are fixed when
// the program is built (empty unless the build names them), so a build without a
// service address sends nothing to anyone.
#pragma once

#include <string>

struct WebServiceConfig
{
    // The service's address, "http://" or "https://" and the path "/script/mcp/"; empty: no service.
    std::string serviceAddress;
    // The HTTP agent text the client presents; empty: none.
    std::string agentText;
    // The installer's download address offered when an update is reported; empty: none.
    std::string installerAddress;
};

// The values this program was built with.
WebServiceConfig BuiltWebServiceConfig();
