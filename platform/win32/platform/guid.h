// Windows form: the GUID of the Windows headers, with their comparison operators.
#pragma once

#include <guiddef.h>
