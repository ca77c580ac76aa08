#pragma once
// The checks of the generated extension bindings (extension.bindings). The
// asset managers write into their storage folder and an update may empty it
// or swap it whole: scripts, which may come from a downloaded update, name
// only folders inside the writable folder.

namespace kite {
namespace extension {
class AssetsManager;
}

namespace lua {

// setStoragePath takes a folder inside the writable folder (never the
// writable folder itself).
bool storageIsInsideWritableFolder(const extension::AssetsManager* manager, const char* storagePath);
// An update starts only with such a storage folder (one given to "new" or
// create is checked here).
bool assetsManagerCanUpdate(const extension::AssetsManager* manager);

} // namespace lua
} // namespace kite
