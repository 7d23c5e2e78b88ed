#include "util/Boundary.hpp"

#include "GSRoot.hpp"

#include <exception>

namespace util {

std::string caughtExceptionText() {
    try {
        throw;
    } catch (const GS::GSException& e) {
        return std::string(e.what()) + " " + e.GetMessage();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return std::string(kUnknownExceptionText);
    }
}

} // namespace util
