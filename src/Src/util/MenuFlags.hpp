#pragma once
// The menu's check marks and enabled flags, as the host keeps them for each command's item: the palette
// mirrors them and the commands set them. Main thread only.

#include "HostAPI.hpp"

#include <cstdint>

namespace vexac {

// Reads the command's flag word: enabled when bit 0x1 is clear, checked when bit 0x2 is set.
void GetCommandFlags(std::int16_t commandId, std::int32_t itemIndex, bool* enabled, bool* checked);
// Answers the host's result of writing the flags.
GSErrCode SetCommandChecked(std::int16_t commandId, std::int32_t itemIndex, bool checked);
void SetCommandEnabled(std::int16_t commandId, std::int32_t itemIndex, bool enabled);
bool IsCommandChecked(std::int16_t commandId);

} // namespace vexac
