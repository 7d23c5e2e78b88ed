// A library that exports more than the host's API: one API function, and beside it a libpng function and a
// helper outside the host's namespaces, which the export check must list. (It includes no standard header:
// unoptimised builds would export their inline functions beside these.)

#define PROBE_EXPORT __attribute__((visibility("default")))

namespace GS {

class PROBE_EXPORT UniString {
public:
    const char* ToUtf8() const;
};

const char* UniString::ToUtf8() const {
    return "";
}

} // namespace GS

extern "C" PROBE_EXPORT int png_probe_write(int value) {
    return value + 1;
}

PROBE_EXPORT int helperOutsideTheApi(int value) {
    return value * 2;
}
