#include "HostAPI.hpp"

// The text form of a GUID lists time_low, time_mid and time_hi_and_version as big-endian numbers,
// then the clock sequence and node bytes in order; GS::Guid keeps its bytes in that text order.

GS::Guid APIGuid2GSGuid(const API_Guid& guid) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(guid.time_low >> 24);
    bytes[1] = static_cast<std::uint8_t>(guid.time_low >> 16);
    bytes[2] = static_cast<std::uint8_t>(guid.time_low >> 8);
    bytes[3] = static_cast<std::uint8_t>(guid.time_low);
    bytes[4] = static_cast<std::uint8_t>(guid.time_mid >> 8);
    bytes[5] = static_cast<std::uint8_t>(guid.time_mid);
    bytes[6] = static_cast<std::uint8_t>(guid.time_hi_and_version >> 8);
    bytes[7] = static_cast<std::uint8_t>(guid.time_hi_and_version);
    bytes[8] = guid.clock_seq_hi_and_reserved;
    bytes[9] = guid.clock_seq_low;
    for (std::size_t i = 0; i < 6; ++i) {
        bytes[10 + i] = guid.node[i];
    }
    return GS::Guid(bytes);
}

API_Guid GSGuid2APIGuid(const GS::Guid& guid) {
    const auto& b = guid.Bytes();
    API_Guid result;
    result.time_low = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
                      std::uint32_t(b[3]);
    result.time_mid = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    result.time_hi_and_version = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    result.clock_seq_hi_and_reserved = b[8];
    result.clock_seq_low = b[9];
    for (std::size_t i = 0; i < 6; ++i) {
        result.node[i] = b[10 + i];
    }
    return result;
}

// Out of line so that the type information of the handler interfaces lives once, in this library.
API_IEventHandler::~API_IEventHandler() = default;
API_IObjectEventHandler::~API_IObjectEventHandler() = default;
API_IEventNotifier::~API_IEventNotifier() = default;
API_AddonEventNotifier::~API_AddonEventNotifier() = default;
API_IAttributeEventHandler::~API_IAttributeEventHandler() = default;
API_IAttributeFolderEventHandler::~API_IAttributeFolderEventHandler() = default;
