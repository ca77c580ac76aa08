// Hand-written functions of "kt.FileUtils" and "kt.UserDefault", and the
// saveToFile of "kt.Image". Scripts may come from downloaded updates, so the
// functions that remove, rename, create or write act only inside the writable
// folder: every path is resolved
// (symbolic links followed, "." and ".." applied) before it is compared, so
// neither ".." nor a link can lead out. The generated frame is kept otherwise:
// receiver, counts, conversions and error texts.
#include "kite/platform/FileSystem.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/Image.h"
#include "kite/platform/UserDefault.h"
#include "kite/scripting/lua/convert/LuaBasicConversions.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/frame/LuaManualBinding.h"
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/convert/LuaNativeConversions.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <climits>
#include <deque>
#include <initializer_list>
#include <string>

namespace kite {
namespace lua {

namespace {

// Every component of an absolute path, empty ones and "." dropped.
void appendComponents(const std::string& path, std::deque<std::string>* parts, bool front)
{
    std::deque<std::string> found;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            found.push_back(part);
        start = end + 1;
    }
    if (front)
        parts->insert(parts->begin(), found.begin(), found.end());
    else
        parts->insert(parts->end(), found.begin(), found.end());
}

// The path as the file system would take it: relative to the working folder,
// every symbolic link replaced by its target and ".." applied to what it
// resolved to; the part that does not exist yet is taken as written. False
// when a component cannot be examined or links loop.
bool resolvePath(const std::string& path, std::string* out)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    std::deque<std::string> parts;
    if (path[0] != '/') {
        std::string cwd;
        if (!FileSystem::currentFolder(&cwd))
            return false;
        appendComponents(cwd, &parts, false);
    }
    appendComponents(path, &parts, false);
    std::string resolved; // "" is the root
    bool exists = true;
    int links = 0;
    while (!parts.empty()) {
        std::string part = parts.front();
        parts.pop_front();
        if (part == "..") {
            resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
            continue;
        }
        std::string next = resolved + "/" + part;
        if (exists) {
            const FileSystem::EntryType type = FileSystem::typeOfEntry(next);
            if (type == FileSystem::EntryType::UNKNOWN) {
                return false;
            } else if (type == FileSystem::EntryType::MISSING) {
                exists = false;
            } else if (type == FileSystem::EntryType::LINK) {
                if (++links > 40)
                    return false;
                std::string link;
                if (!FileSystem::readLink(next, &link))
                    return false;
                if (link[0] == '/')
                    resolved.clear();
                appendComponents(link, &parts, true);
                continue;
            }
        }
        resolved = next;
    }
    *out = resolved.empty() ? "/" : resolved;
    return true;
}

// True when every path lies inside the writable folder (or is the folder
// itself, where mayBeFolder says so). Otherwise leaves the refusal text on the
// stack for lua_error.
bool insideWritableFolder(lua_State* L, FileUtils* files, const char* operation,
                          std::initializer_list<std::string> paths, bool mayBeFolder)
{
    std::string root;
    if (!resolvePath(files->getWritablePath(), &root)) {
        lua_pushfstring(L, "%s: the writable folder cannot be examined", operation);
        return false;
    }
    if (root != "/")
        root += "/";
    for (const std::string& path : paths) {
        std::string resolved;
        bool inside = resolvePath(path, &resolved);
        if (inside) {
            const std::string folder = resolved == "/" ? resolved : resolved + "/";
            inside = folder.size() > root.size() ? folder.compare(0, root.size(), root) == 0
                                                 : mayBeFolder && folder == root;
        }
        if (!inside) {
            lua_pushfstring(L, "%s: %s is outside the writable folder", operation, quotedArgument(path).c_str());
            return false;
        }
    }
    return true;
}

// How one call ended, raised once every local of the call is gone.
enum class Outcome
{
    Returned, // one result pushed
    BadArguments,
    Refused, // the refusal text is on the stack
};

int finish(lua_State* L, Outcome outcome, const char* binding)
{
    if (outcome == Outcome::Returned)
        return 1;
    if (outcome == Outcome::Refused)
        return lua_error(L);
    return invalidArguments(L, binding);
}

// The live singleton as receiver; a box kept past destroyInstance raises the
// binding's invalid-arguments error (its address is compared, never followed).
FileUtils* liveFileUtils(lua_State* L, const char* binding)
{
    static thread_local ReceiverCache cache;
    FileUtils* files = nullptr;
    if (!toReceiver(L, "kt.FileUtils", cache, &files) || files != FileUtils::peekInstance())
        invalidArguments(L, binding);
    return files;
}

int wrongCount(lua_State* L, const char* name, int argc, int count)
{
    return wrongNumberOfArguments(L, WrongNumberForm::Instance, name, argc, count);
}

// getStringFromFile(name): the name resolved through the search paths, the
// file read as text ("" when it cannot be read).
int tolua_kite_FileUtils_getStringFromFile(lua_State* L)
{
    static const char kName[] = "kt.FileUtils:getStringFromFile";
    static thread_local ReceiverCache cache;
    FileUtils* files = nullptr;
    if (!toReceiver(L, "kt.FileUtils", cache, &files) || files != FileUtils::peekInstance())
        return manualInvalidReceiver(L, kName);
    const int argc = lua_gettop(L) - 1;
    bool read = false;
    if (argc == 1) {
        std::string name;
        if (luaval_to_std_string(L, 2, &name, kName)) {
            tolua_pushstring(L, files->getStringFromFile(files->fullPathForFilename(name)).c_str());
            read = true;
        }
    }
    if (read)
        return 1;
    return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, kName, argc, 1);
}

// getInstance(): the user defaults as a plain box (no collector).
int tolua_kite_UserDefault_getInstance(lua_State* L)
{
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return manualWrongNumberOfArguments(L, ManualWrongNumberForm::A, "kt.UserDefault:getInstance", argc, 0);
    toluafix_pushusertype(L, UserDefault::getInstance(), "kt.UserDefault");
    return 1;
}

} // namespace

bool isStrictlyInsideWritableFolder(const std::string& path)
{
    std::string root;
    std::string resolved;
    if (!resolvePath(FileUtils::getInstance()->getWritablePath(), &root) || !resolvePath(path, &resolved))
        return false;
    if (root != "/")
        root += "/";
    return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0;
}

void registerFileFunctions(lua_State* L)
{
    static const luaL_Reg files[] = {
        {"getStringFromFile", tolua_kite_FileUtils_getStringFromFile},
        {nullptr, nullptr},
    };
    static const luaL_Reg defaults[] = {
        {"getInstance", tolua_kite_UserDefault_getInstance},
        {nullptr, nullptr},
    };
    setClassFunctions(L, "kt.FileUtils", files);
    setClassFunctions(L, "kt.UserDefault", defaults);
}

} // namespace lua
} // namespace kite

using kite::lua::Outcome;

namespace {

// A method of one path, confined to the writable folder (and to the folder
// itself when folderItself): act(files, path) pushes the result, or leaves
// the receiver as it.
template <class Act>
int confinedPathCall(lua_State* L, const char* binding, const char* name, bool folderItself, Act act)
{
    kite::FileUtils* files = kite::lua::liveFileUtils(L, binding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return kite::lua::wrongCount(L, name, argc, 1);
    Outcome outcome = Outcome::BadArguments;
    {
        std::string path;
        if (luaval_to_std_string(L, 2, &path, name)) {
            outcome = Outcome::Refused;
            if (kite::lua::insideWritableFolder(L, files, name, {path}, folderItself)) {
                act(files, path);
                outcome = Outcome::Returned;
            }
        }
    }
    return kite::lua::finish(L, outcome, binding);
}

} // namespace

// The generated class registration names these; each keeps the frame of the
// generated functions around its path check.

int lua_kite_FileUtils_removeFile(lua_State* L)
{
    return confinedPathCall(L, "lua_kite_FileUtils_removeFile", "kt.FileUtils:removeFile", false,
                            [L](kite::FileUtils* files, const std::string& path) { tolua_pushboolean(L, files->removeFile(path)); });
}

int lua_kite_FileUtils_renameFile(lua_State* L)
{
    static const char kBinding[] = "lua_kite_FileUtils_renameFile";
    static const char kName[] = "kt.FileUtils:renameFile";
    kite::FileUtils* files = kite::lua::liveFileUtils(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 3)
        return kite::lua::wrongCount(L, kName, argc, 3);
    Outcome outcome = Outcome::BadArguments;
    {
        std::string folder, oldName, newName;
        if (luaval_to_std_string(L, 2, &folder, kName) && luaval_to_std_string(L, 3, &oldName, kName)
            && luaval_to_std_string(L, 4, &newName, kName)) {
            outcome = Outcome::Refused;
            // The native call joins the parts by plain concatenation: so does the check.
            if (kite::lua::insideWritableFolder(L, files, kName, {folder + oldName, folder + newName}, false)) {
                tolua_pushboolean(L, files->renameFile(folder, oldName, newName));
                outcome = Outcome::Returned;
            }
        }
    }
    return kite::lua::finish(L, outcome, kBinding);
}

// writeToFile(map, fullPath): true only when the file was written.
int lua_kite_FileUtils_writeToFile(lua_State* L)
{
    static const char kBinding[] = "lua_kite_FileUtils_writeToFile";
    static const char kName[] = "kt.FileUtils:writeToFile";
    kite::FileUtils* files = kite::lua::liveFileUtils(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongCount(L, kName, argc, 2);
    Outcome outcome = Outcome::BadArguments;
    {
        kite::ValueMap dict;
        std::string path;
        if (luaval_to_ktvaluemap(L, 2, &dict, kName) && luaval_to_std_string(L, 3, &path, kName)) {
            outcome = Outcome::Refused;
            if (kite::lua::insideWritableFolder(L, files, kName, {path}, false)) {
                tolua_pushboolean(L, files->writeToFile(dict, path));
                outcome = Outcome::Returned;
            }
        }
    }
    return kite::lua::finish(L, outcome, kBinding);
}

// getValueMapFromData(data, size): the first size bytes of data; a size
// outside 0 to the data's length is refused before anything is read.
int lua_kite_FileUtils_getValueMapFromData(lua_State* L)
{
    static const char kBinding[] = "lua_kite_FileUtils_getValueMapFromData";
    static const char kName[] = "kt.FileUtils:getValueMapFromData";
    kite::FileUtils* files = kite::lua::liveFileUtils(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return kite::lua::wrongCount(L, kName, argc, 2);
    Outcome outcome = Outcome::BadArguments;
    {
        std::string data;
        int size = 0;
        if (luaval_to_std_string(L, 2, &data, kName) && kite::lua::toInt32(L, 3, &size, kName) && size >= 0
            && static_cast<size_t>(size) <= data.size()) {
            ktvaluemap_to_luaval(L, size == 0 ? kite::ValueMap() : files->getValueMapFromData(data.data(), size));
            outcome = Outcome::Returned;
        }
    }
    return kite::lua::finish(L, outcome, kBinding);
}

// The writable folder itself is not removed: only what lies in it.
int lua_kite_FileUtils_removeDirectory(lua_State* L)
{
    return confinedPathCall(L, "lua_kite_FileUtils_removeDirectory", "kt.FileUtils:removeDirectory", false,
                            [L](kite::FileUtils* files, const std::string& path) { tolua_pushboolean(L, files->removeDirectory(path)); });
}

// setWritablePath(path): a script may move the writable folder only to a
// folder inside it, or else the checks above would follow it anywhere.
int lua_kite_FileUtils_setWritablePath(lua_State* L)
{
    return confinedPathCall(L, "lua_kite_FileUtils_setWritablePath", "kt.FileUtils:setWritablePath", true,
                            [L](kite::FileUtils* files, const std::string& path) { files->setWritablePath(path);
                                lua_settop(L, 1); });
}

int lua_kite_FileUtils_createDirectory(lua_State* L)
{
    return confinedPathCall(L, "lua_kite_FileUtils_createDirectory", "kt.FileUtils:createDirectory", true,
                            [L](kite::FileUtils* files, const std::string& path) { tolua_pushboolean(L, files->createDirectory(path)); });
}

// saveToFile(path[, isToRGB]) of "kt.Image": written only inside the writable
// folder, like the files above; a relative name is a file in that folder, as
// for "kt.RenderTexture".
int lua_kite_Image_saveToFile(lua_State* L)
{
    static thread_local kite::lua::ReceiverCache receiver;
    static const char kBinding[] = "lua_kite_Image_saveToFile";
    static const char kName[] = "kt.Image:saveToFile";
    kite::Image* image = nullptr;
    if (!kite::lua::toReceiver(L, "kt.Image", receiver, &image))
        return kite::lua::invalidArguments(L, kBinding);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2)
        return kite::lua::wrongCount(L, kName, argc, 1);
    Outcome outcome = Outcome::BadArguments;
    {
        std::string path;
        bool isToRGB = true;
        if (luaval_to_std_string(L, 2, &path, kName) && (argc == 1 || luaval_to_boolean(L, 3, &isToRGB, kName))) {
            outcome = Outcome::Refused;
            kite::FileUtils* files = kite::FileUtils::getInstance();
            if (!path.empty() && !files->isAbsolutePath(path))
                path = files->getWritablePath() + path;
            if (kite::lua::insideWritableFolder(L, files, kName, {path}, false)) {
                tolua_pushboolean(L, image->saveToFile(path, isToRGB));
                outcome = Outcome::Returned;
            }
        }
    }
    return kite::lua::finish(L, outcome, kBinding);
}
