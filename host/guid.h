// Class identifiers: the platform's GUID (Windows' own where there is one), which the host
// reads from the service records directly.
#pragma once

#include "platform/guid.h"
