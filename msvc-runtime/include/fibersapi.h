// Stands in for the Windows SDK's <fibersapi.h>, which libc++'s thread support includes for
// the fiber-local storage functions; wine declares them in <winbase.h>.
#pragma once

#include <windows.h>
