// Keeping a library loaded on POSIX: a kept library stays mapped after its last dlclose, so a thread
// of its own that still runs when its user unloads keeps its code.

#include "util/platform.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// A library the test program does not link, as the add-on's web requests use it.
constexpr const char* kLibrary = "libcurl.so.4";

bool isLoaded(const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(KeepLibraryLoadedTest, AKeptLibraryOutlivesItsLastClose) {
    ASSERT_FALSE(isLoaded(kLibrary)) << "the test program must not link " << kLibrary;
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        GTEST_SKIP() << kLibrary << " is not installed";
    }
    dlclose(handle);
    if (isLoaded(kLibrary)) {
        GTEST_SKIP() << "the loader keeps " << kLibrary << " after its last close anyway";
    }

    handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(platform::keepLibraryLoaded(dlsym(handle, "curl_version")));
    dlclose(handle);
    EXPECT_TRUE(isLoaded(kLibrary));
}

TEST(KeepLibraryLoadedTest, AnAddressOutsideEveryLibraryIsRefused) {
    int onTheStack = 0;
    EXPECT_FALSE(platform::keepLibraryLoaded(&onTheStack));
    EXPECT_FALSE(platform::keepLibraryLoaded(nullptr));
}

} // namespace
