#pragma once
// The checks of the generated extension bindings (extension.bindings). The
// asset managers write into their storage folder and an update may empty it
// or swap it whole: scripts, which may come from a downloaded update, name
// only folders inside the writable folder.

namespace kite {
class Node;
namespace extension {
class AssetsManager;
class ControlButton;
} // namespace extension

namespace lua {

// setStoragePath takes a folder inside the writable folder (never the
// writable folder itself).
bool storageIsInsideWritableFolder(const extension::AssetsManager* manager, const char* storagePath);
// An update starts only with such a storage folder (one given to "new" or
// create is checked here).
bool assetsManagerCanUpdate(const extension::AssetsManager* manager);

// A button's label or background is drawn, tinted and laid out by the
// button: it may be neither the button itself nor one of its ancestors,
// which would reach the button again without end. Nil is let through.
bool controlButtonPartIsOutside(const extension::ControlButton* button, const Node* part);
// The same for the setters of one state.
template <class State>
bool controlButtonPartIsOutside(const extension::ControlButton* button, const Node* part, State)
{
    return controlButtonPartIsOutside(button, part);
}

} // namespace lua
} // namespace kite
