#include "renderer/MeshCommand.h"

// Meshes draw nothing yet.
namespace kite {
MeshCommand::MeshCommand() { _type = Type::Mesh; }
MeshCommand::~MeshCommand() = default;
void MeshCommand::preBatchDraw() {}
void MeshCommand::batchDraw() {}
void MeshCommand::postBatchDraw() {}
void MeshCommand::execute() {}
} // namespace kite
