#pragma once
// The Windows API as every Windows file of the tests includes it: without what they never use, and
// without the min and max macros, which would break std::min and std::max.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
