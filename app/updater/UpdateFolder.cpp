/*
 * Picks the archive that start-up runs and tests whether an archive can be read.
 * chooseStartArchive goes by which files exist; loadStartArchive tries that choice and falls back
 * to the bundle's archive. startArchiveOpens reads a whole archive in memory, unpacking its
 * entries one after another without running them.
 */
#include "app/updater/UpdateFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/platform/LocalFiles.h"
#include "kite/base/Log.h"
#include "kite/base/ZipFile.h"
#include "kite/platform/FileUtils.h"
#include "kite/base/xxtea.h"

namespace kite {

// Paths are joined by plain concatenation, so the slash at the end is needed, and writablePath
// must end in one as well.
const char* const UpdateFolder::kFolderName = "__kiv_update_res__/";
const char* const UpdateFolder::kMarkerName = ".complete";

std::string UpdateFolder::startArchiveName()
{
    return std::string("res/lib") + "64" + "/start.zip";
}

std::string UpdateFolder::chooseStartArchive(const std::string& writablePath)
{
    const std::string archive = startArchiveName();
    const std::string folder = writablePath + kFolderName;
    const std::string updateCopy = folder + archive;
    FileUtils* files = FileUtils::getInstance();
    // No update copy is an ordinary case and is passed over without a log line.
    if (!files->isFileExist(updateCopy))
        return archive;
    if (!files->isFileExist(folder + kMarkerName)) {
        log("kite-app: the update in %s did not complete (no %s): starting from the bundle's %s", folder.c_str(),
            kMarkerName, archive.c_str());
        return archive;
    }
    return updateCopy;
}

bool UpdateFolder::loadStartArchive(const std::string& writablePath,
                                    const std::function<bool(const std::string& archive)>& load)
{
    const std::string bundled = startArchiveName();
    const std::string chosen = chooseStartArchive(writablePath);
    if (load(chosen))
        return true;
    // The bundle's archive has just failed, so it is not tried twice.
    if (chosen == bundled)
        return false;
    log("kite-app: the update's %s cannot be read: starting from the bundle's %s", chosen.c_str(), bundled.c_str());
    return load(bundled);
}

bool UpdateFolder::startArchiveOpens(const std::string& path, const std::string& key, const std::string& sign)
{
    if (!LocalFiles::isPlainFile(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators stop at a read error as they do at the end of the file; bad() tells the two
    // apart.
    if (in.bad())
        return false;
    const unsigned char* zipBytes = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned long zipSize = static_cast<unsigned long>(bytes.size());
    // Holds the deciphered bytes until the function returns, because zipBytes points into them.
    std::unique_ptr<unsigned char, decltype(&free)> plain(nullptr, free);
    // A file shorter than the sign compares unequal, so the subtraction below cannot wrap around.
    // A file without the sign is read as a plain zip.
    if (!sign.empty() && bytes.compare(0, sign.size(), sign) == 0) {
        unsigned int plainLength = 0;
        plain.reset(xxtea_decrypt(zipBytes + sign.size(), static_cast<unsigned int>(bytes.size() - sign.size()),
                                  reinterpret_cast<const unsigned char*>(key.data()),
                                  static_cast<unsigned int>(key.size()), &plainLength));
        if (!plain)
            return false;
        zipBytes = plain.get();
        zipSize = plainLength;
    }
    // Declared after bytes and plain, so the zip is destroyed before the buffers it was opened on.
    std::unique_ptr<ZipFile> zip(ZipFile::createWithBuffer(zipBytes, zipSize));
    std::vector<std::string> names;
    if (!zip || !zip->getFilenames(&names))
        return false;
    // A zip lists its names apart from the data, so a damaged entry shows up only when it is read.
    for (const std::string& name : names) {
        ssize_t size = 0;
        unsigned char* data = zip->getFileData(name, &size);
        if (!data)
            return false;
        // Freed at once, so the unpacked entries do not pile up in memory.
        free(data);
    }
    return true;
}

} // namespace kite
