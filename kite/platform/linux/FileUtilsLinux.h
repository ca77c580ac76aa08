#pragma once
// kite::FileUtilsLinux: the file utilities of this platform. A folder stands
// in for the application bundle: relative search paths are looked up under
// it, absolute ones in the file system. The writable folder and the caches
// folder are per-user folders under the XDG base directories. Property lists
// are read in the XML and binary forms and written in the XML form.

#include <string>

#include "kite/platform/FileUtils.h"

namespace kite {

class FileUtilsLinux : public FileUtils
{
public:
    // FileUtils::getInstance makes the process's one instance; tests may make
    // their own (and call init).
    FileUtilsLinux();
    ~FileUtilsLinux() override;

    // The folder that stands in for the bundle, as an absolute path ending in
    // "/". Until set it is $KITE_BUNDLE_DIR when that is set, else the
    // working directory at the first use. Setting it empties the singleton's
    // full-path cache; an empty path goes back to that default.
    static void setBundleRoot(const std::string& path);
    static std::string getBundleRoot();

    // The per-user caches folder, ending in "/" and made when missing:
    // $KITE_CACHES_DIR, else $XDG_CACHE_HOME/kite/, else ~/.cache/kite/.
    static std::string getCachesPath();

    // The writable folder, ending in "/" and made when missing: the path
    // given to setWritablePath, else $KITE_WRITABLE_DIR, else
    // $XDG_DATA_HOME/kite/, else ~/.local/share/kite/.
    std::string getWritablePath() const override;

    // A relative folder lies under the bundle root.
    std::string fullPathForFolder(const std::string& folder) const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    // An absolute path exists in the file system (a folder counts); a
    // relative one exists under the bundle root.
    bool isFileExistInternal(const std::string& filePath) const override;
    // A relative folder is looked for under the bundle root.
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    // An absolute directory is joined to the name as it is; a relative one is
    // a folder of the bundle (empty: its root).
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The property list at a full path; false for a missing file and (with a
    // log line) for a malformed one.
    bool readPropertyListFile(const std::string& fullPath, Value& root);
};

} // namespace kite
