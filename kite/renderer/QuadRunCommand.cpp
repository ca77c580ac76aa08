/*
 * Sets the type by which the renderer recognises and unpacks a run.
 */
#include "kite/renderer/QuadRunCommand.h"

namespace kite {

QuadRunCommand::QuadRunCommand()
{
    _type = Type::QuadRun;
}

QuadRunCommand::~QuadRunCommand() = default;

} // namespace kite
