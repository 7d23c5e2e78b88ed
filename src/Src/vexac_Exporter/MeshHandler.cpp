/*
 * Anchors the handler interface's virtual destructor in one translation unit.
 */
#include "vexac_Exporter/MeshHandler.hpp"

namespace MeshUtil {

MeshHandler::~MeshHandler() = default;

} // namespace MeshUtil
