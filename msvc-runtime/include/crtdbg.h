// Stands in front of wine's <crtdbg.h> with what Microsoft's gives a release build and wine's
// does not: _CrtSetReportFile, which does nothing there, and _CRTDBG_FILE_STDERR (GoogleTest
// names both).
#pragma once

#include_next <crtdbg.h>

#ifndef _DEBUG
#ifndef _CrtSetReportFile
#define _CrtSetReportFile(t, f) ((_HFILE)0)
#endif
#endif
#ifndef _HFILE
typedef void* _HFILE;
#endif
#ifndef _CRTDBG_FILE_STDERR
#define _CRTDBG_FILE_STDERR ((_HFILE)-5)
#endif
