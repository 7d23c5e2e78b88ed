#pragma once
// Logging through the library's default logger ("VERova" once logging is set up). Every record carries
// its call site: the source file, the line and the qualified function name (e.g.
// "SettingMgr::getTextureFolder"). The level test comes before formatting.

#include <spdlog/spdlog.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace util::log_detail {

// Extracts "Namespace::Class::function" from the compiler's pretty function name, at compile time.
template <std::size_t N> constexpr std::array<char, N> qualifiedFunctionName(const char (&pretty)[N]) {
    std::string_view text(pretty, N - 1);
    std::string_view head = text.substr(0, text.find('('));
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '<') {
            ++depth;
        } else if (head[i] == '>') {
            --depth;
        } else if (head[i] == ' ' && depth == 0) {
            start = i + 1;
        }
    }
    std::string_view name = head.substr(start);
    std::array<char, N> out{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        out[i] = name[i];
    }
    return out;
}

} // namespace util::log_detail

#if defined(_MSC_VER)
#define VEXA_LOG(level, ...)                                                                                 \
    ::spdlog::default_logger_raw()->log(::spdlog::source_loc{__FILE__, __LINE__, __FUNCTION__}, level,       \
                                        __VA_ARGS__)
#else
#define VEXA_LOG(level, ...)                                                                                 \
    do {                                                                                                     \
        static constexpr auto vexaLogFunctionName =                                                          \
            ::util::log_detail::qualifiedFunctionName(__PRETTY_FUNCTION__);                                  \
        ::spdlog::default_logger_raw()->log(                                                                 \
            ::spdlog::source_loc{__FILE__, __LINE__, vexaLogFunctionName.data()}, level, __VA_ARGS__);       \
    } while (0)
#endif

#define VEXA_LOG_TRACE(...) VEXA_LOG(::spdlog::level::trace, __VA_ARGS__)
#define VEXA_LOG_DEBUG(...) VEXA_LOG(::spdlog::level::debug, __VA_ARGS__)
#define VEXA_LOG_INFO(...) VEXA_LOG(::spdlog::level::info, __VA_ARGS__)
#define VEXA_LOG_WARN(...) VEXA_LOG(::spdlog::level::warn, __VA_ARGS__)
#define VEXA_LOG_ERROR(...) VEXA_LOG(::spdlog::level::err, __VA_ARGS__)
#define VEXA_LOG_CRITICAL(...) VEXA_LOG(::spdlog::level::critical, __VA_ARGS__)
