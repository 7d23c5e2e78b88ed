#pragma once
// What the host's library exports. Its classes and free functions that add-ons and the host application
// use are marked VEXAHOST_API; everything else stays inside the library, which is built with hidden
// symbols on Linux and exports only what is marked on Windows (docs/architecture.md).

#if defined(_WIN32)
#if defined(VEXAHOST_BUILDING)
#define VEXAHOST_API __declspec(dllexport)
#else
#define VEXAHOST_API __declspec(dllimport)
#endif
#else
#define VEXAHOST_API __attribute__((visibility("default")))
#endif
