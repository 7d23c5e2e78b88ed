#pragma once
// The Windows API as every Windows file of the add-on includes it: without what it never uses, and
// without the min and max macros, which would break std::min and std::max. In util/, the bottom layer,
// so that every layer can see it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
