#pragma once
// The update folder in the writable folder, "__kiv_update_res__/", holds the
// files of the last downloaded update; its "res/lib64/start.zip" replaces the
// bundle's start archive.
//
// The update copy runs code that came from outside, so start-up takes it
// only when the update that wrote it completed. The updater keeps this
// protocol:
//   1. it removes the completion marker "__kiv_update_res__/.complete"
//      before it changes any file of the update folder;
//   2. it writes every file of the update and syncs it to disk, and checks
//      that the start archive, when the update has one, opens
//      (startArchiveOpens); a package that carries a marker of its own is
//      refused;
//   3. it writes the marker last, atomically (writeFileAtomically), its
//      contents unused.
// A crash or kill at any point before step 3 leaves no marker, and the next
// start runs the bundle's archive; so does a start whose update copy cannot
// be read after all (loadStartArchive).

#include <functional>
#include <string>

namespace kite {

class UpdateFolder
{
public:
    static const char* const kFolderName; // "__kiv_update_res__/"
    static const char* const kMarkerName; // ".complete"

    // "res/lib" + "64" + "/start.zip".
    static std::string startArchiveName();

    // The start archive to load: the update copy's full path when it exists
    // and the marker says its update completed; otherwise the bundle's
    // archive name (resolved by the file search), with a log line when an
    // update copy was passed over.
    static std::string chooseStartArchive(const std::string& writablePath);

    // Loads the chosen start archive with load (true when it was read); when
    // that is the update copy and it cannot be read, logs one line and loads
    // the bundle's instead. The result of the last load.
    static bool loadStartArchive(const std::string& writablePath,
                                 const std::function<bool(const std::string& archive)>& load);

    // True when path is a regular file that start-up can read as its start
    // archive: a zip archive, plain or enciphered with key behind sign, whose
    // every entry reads whole.
    static bool startArchiveOpens(const std::string& path, const std::string& key, const std::string& sign);
};

} // namespace kite
