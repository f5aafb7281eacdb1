// The web service's addresses and agent text as the build names them.
#include "app/web/WebServiceConfig.h"

#ifndef QUARROW_WEB_SERVICE_ADDRESS
#define QUARROW_WEB_SERVICE_ADDRESS ""
#endif
#ifndef QUARROW_WEB_AGENT_TEXT
#define QUARROW_WEB_AGENT_TEXT ""
#endif
#ifndef QUARROW_INSTALLER_ADDRESS
#define QUARROW_INSTALLER_ADDRESS ""
#endif

WebServiceConfig BuiltWebServiceConfig()
{
    return WebServiceConfig{QUARROW_WEB_SERVICE_ADDRESS, QUARROW_WEB_AGENT_TEXT, QUARROW_INSTALLER_ADDRESS};
}
