/*
 * Picks the start archive: the downloaded copy when it exists and its folder holds the marker
 * file, otherwise the bundle's, given as a relative path.
 */
#include "UpdateFolder.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

namespace kite {

const char* const UpdateFolder::kFolderName = "__kiv_update_res__/";
const char* const UpdateFolder::kMarkerName = ".complete";

std::string UpdateFolder::startArchiveName()
{
    return std::string("res/lib") + "64" + "/start.zip";
}

std::string UpdateFolder::chooseStartArchive(const std::string& writablePath)
{
    const std::string archive = startArchiveName();
    // Plain concatenation, so writablePath must end in a slash: "/data/" leads to
    // "/data/__kiv_update_res__/res/lib64/start.zip".
    const std::string folder = writablePath + kFolderName;
    const std::string updateCopy = folder + archive;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(updateCopy))
        return archive;
    // An archive without the marker may belong to an update that was cut short.
    if (!files->isFileExist(folder + kMarkerName)) {
        log("kite-app: the update in %s did not complete (no %s): starting from the bundle's %s", folder.c_str(),
            kMarkerName, archive.c_str());
        return archive;
    }
    return updateCopy;
}

} // namespace kite
