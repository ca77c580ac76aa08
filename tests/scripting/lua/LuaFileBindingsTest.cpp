// The script classes of the file utilities and the user defaults
// ("kt.FileUtils", "kt.UserDefault"), in a temporary writable folder: reads,
// search paths, the writers' real results, the writable-folder confinement of
// what removes, renames, creates or writes (".." and symbolic links
// included), and boxes kept past destroyInstance.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/platform/FileUtils.h"
#include "kite/platform/UserDefault.h"
#include "kite/platform/linux/DefaultsStore.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "tests/support/LegacyDefaultsFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kite {
namespace test {
namespace {

// The settings a test changes, reached without a public getter (as members
// of FileUtils, through the pointers the using-declarations give).
struct FileUtilsPeek : FileUtils
{
    using FileUtils::_defaultResRootPath;
    using FileUtils::_filenameLookupDict;
    using FileUtils::_writablePath;
};

// Binary mode and the string's own length keep zero bytes intact. The stream is a temporary, so
// the file is closed by the end of the statement and can be read straight away.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Asks about the name itself and does not follow a link. A link counts as present whatever it
// points to, which lets the tests see that a refused call left the link in place.
bool luaFileBindingsExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Deletes a folder with all it holds, taking links away without entering them. That matters here,
// because the test folder holds links to other folders and a pair that points in a circle.
void removeTree(const std::string& path)
{
    // FTW_DEPTH visits what a folder holds before the folder itself, as remove works only on an
    // empty one. FTW_PHYS keeps the walk from following links. The 16 limits the folders held open
    // at once, and the first remove that fails ends the walk, because its result is returned to
    // nftw.
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// One text and one number, so a single read shows that both kinds of value reach Lua.
const char* kDictPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>name</key><string>kite</string><key>n</key><integer>7</integer></dict></plist>
)";
// The root is an array. Read as a list it gives its two elements, and read as a map it must give
// an empty table.
const char* kArrayPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>a</string><integer>2</integer></array></plist>
)";
// Maps alias.txt, which exists nowhere on disk, to text.txt, so reading the alias works only if
// the lookup was really loaded.
const char* kLookupPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict>
<key>filenames</key><dict><key>alias.txt</key><string>text.txt</string></dict></dict></plist>
)";

// Gives each test its own folder tree and points the process-wide FileUtils object at it. Since
// that object outlives the test, its settings are saved in SetUp and put back in TearDown.
class LuaFileBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // mkdtemp writes the final name into this array, so it has to be a local copy and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kite-luafiles-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        // Set as soon as the folder exists, because TearDown deletes the tree only when this is
        // not empty. The paths end with a slash, so names are simply appended to them.
        root = std::string(pattern) + "/";
        writable = root + "writable/";
        res = root + "res/";
        outside = root + "outside/";
        for (const std::string& d : {writable, res, outside})
            ASSERT_EQ(0, mkdir(d.c_str(), 0700)) << d;
        // The length 5 is given because the text has a zero byte in the middle. Without it the
        // string would end after "ab".
        writeFile(res + "text.txt", std::string("ab\0cd", 5));
        writeFile(res + "dict.plist", kDictPlist);
        writeFile(res + "array.plist", kArrayPlist);
        writeFile(res + "lookup.plist", kLookupPlist);
        // The file that no refused call may change, move or delete. Two links in the writable
        // folder lead to it, one through its folder and one directly.
        writeFile(outside + "victim", "keep me");
        ASSERT_EQ(0, symlink(outside.c_str(), (writable + "out").c_str()));
        ASSERT_EQ(0, symlink((outside + "victim").c_str(), (writable + "victimlink").c_str()));
        ASSERT_EQ(0, mkdir((writable + "in").c_str(), 0700));
        // Unlike "out", this link stays inside the writable folder, so writing through it must be
        // allowed.
        ASSERT_EQ(0, symlink((writable + "in").c_str(), (writable + "inlink").c_str()));
        // symlink does not ask whether its target exists, so the first link can point at the
        // second before that one is made. Together they form a circle that cannot be resolved.
        ASSERT_EQ(0, symlink((writable + "loopb").c_str(), (writable + "loopa").c_str()));
        ASSERT_EQ(0, symlink((writable + "loopa").c_str(), (writable + "loopb").c_str()));

        FileUtils* files = FileUtils::getInstance();
        ASSERT_NE(nullptr, files);
        // The settings are read before setWritablePath below changes anything, so TearDown puts
        // back what was there before this test.
        savedSearchPaths = files->getSearchPaths();
        savedOrders = files->getSearchResolutionsOrder();
        // The using-declaration only opens the access. The pointer still has the type of a member
        // of FileUtils, so it can be applied to the plain object without a cast.
        savedWritable = files->*(&FileUtilsPeek::_writablePath);
        savedRoot = files->*(&FileUtilsPeek::_defaultResRootPath);
        savedLookup = files->*(&FileUtilsPeek::_filenameLookupDict);
        files->setWritablePath(writable);
        // The defaults store lives in the writable folder; the legacy file's
        // folder is the one every suite of the process shares.
        ASSERT_FALSE(legacyDefaultsRoot().empty());
        // A store that is already open would go on using the folder of an earlier test. Destroying
        // it makes the next use open one under the path just set.
        DefaultsStore::destroyInstance();

        lua_State* L = lua.state();
        // Scripts build their paths from the globals W, RES and OUT, all of which end with a
        // slash.
        lua_pushstring(L, writable.c_str());
        lua_setglobal(L, "W");
        lua_pushstring(L, res.c_str());
        lua_setglobal(L, "RES");
        lua_pushstring(L, outside.c_str());
        lua_setglobal(L, "OUT");
        ASSERT_EQ("", lua.run("fu = kt.FileUtils:getInstance()"));
    }

    void TearDown() override
    {
        // The defaults and their store go first, while the writable folder and its path still
        // exist.
        UserDefault::destroyInstance();
        DefaultsStore::destroyInstance();
        // A test may have destroyed the object. getInstance then makes a new one, which gets the
        // saved settings as well.
        if (FileUtils* files = FileUtils::getInstance()) {
            // The resource root goes back before the search paths, because setSearchPaths adds the
            // root to the list it is given.
            files->*(&FileUtilsPeek::_defaultResRootPath) = savedRoot;
            files->setSearchPaths(savedSearchPaths);
            files->setSearchResolutionsOrder(savedOrders);
            files->setFilenameLookupDictionary(savedLookup);
            files->setWritablePath(savedWritable);
            files->setPopupNotify(true);
            // Cached entries can name files in the tree that is deleted next, and later tests
            // would find them there.
            files->purgeCachedEntries();
        }
        if (!root.empty())
            removeTree(root);
        // The shared legacy folder goes once empty; a later suite makes it again.
        const std::string legacy = legacyDefaultsRoot();
        if (!legacy.empty()) {
            // rmdir takes only an empty folder, so anything another suite still keeps there
            // survives, and the failure is ignored on purpose. The inner folder goes first, as the
            // outer one is not empty before that.
            rmdir((legacy + "caches").c_str());
            rmdir(legacy.c_str());
        }
        LuaBindingFixture::TearDown();
    }

    // Absolute paths with a trailing slash: the test's own folder and its three parts. Scripts may
    // change things in writable, read from res, and must leave outside as it is.
    std::string root, writable, res, outside;
    // Copies of the shared object's settings, taken in SetUp and used only by TearDown.
    std::vector<std::string> savedSearchPaths, savedOrders;
    std::string savedWritable, savedRoot;
    ValueMap savedLookup;
};

TEST_F(LuaFileBindingsTest, ScriptsResolveAndReadFiles)
{
    ASSERT_EQ("", lua.run("fu:addSearchPath(RES)"));
    // The rows run against one object and change it as they go: the lookup file, the popup setting
    // and the search paths stay changed for the rows after them. From {RES, true, 5} the boolean
    // is skipped and 5 becomes "5/", so with the resource root there are three paths. Adding one
    // at the front makes four, and the count joined to the name's end reads "4front/".
    expectValues({
        {"tolua.type(fu)", "kt.FileUtils"},
        {"rawequal(kt.FileUtils:getInstance(), fu)", "true"},
        {"fu:fullPathForFilename('text.txt') == RES .. 'text.txt'", "true"},
        {"fu:fullPathForFilename('nowhere.txt')", ""},
        {"fu:isFileExist('text.txt') and not fu:isFileExist('nowhere.txt')", "true"},
        // Text ends at the first zero byte; the size counts every byte.
        {"fu:getStringFromFile('text.txt')", "ab"},
        {"fu:getStringFromFile('nowhere.txt')", ""},
        {"fu:getFileSize(RES .. 'text.txt') .. ' ' .. fu:getFileSize('nowhere.txt')", "5 0"},
        {"fu:getValueMapFromFile('dict.plist').name .. fu:getValueMapFromFile('dict.plist').n", "kite7"},
        {"next(fu:getValueMapFromFile('array.plist')) == nil and next(fu:getValueMapFromFile('nowhere')) == nil",
         "true"},
        {"fu:getValueVectorFromFile('array.plist')[1] .. fu:getValueVectorFromFile('array.plist')[2]", "a2"},
        {"(function() local s = fu:getStringFromFile('dict.plist') return fu:getValueMapFromData(s, #s).name end)()",
         "kite"},
        {"next(fu:getValueMapFromData('<plist>', 0)) == nil", "true"},
        {"fu:isAbsolutePath('/a') and not fu:isAbsolutePath('a')", "true"},
        {"fu:isDirectoryExist(RES) and not fu:isDirectoryExist(RES .. 'none/')", "true"},
        {"fu:fullPathFromRelativeFile('b.png', '/x/y/a.plist')", "/x/y/b.png"},
        // The lookup file renames alias.txt; the Lua name differs from the native one.
        {"fu:loadFilenameLookup(RES .. 'lookup.plist') == fu and fu:getStringFromFile('alias.txt')", "ab"},
        {"kt.FileUtils.loadFilenameLookupDictionaryFromFile", "nil"},
        {"fu:getWritablePath() == W", "true"},
        {"fu:setPopupNotify(false):isPopupNotify()", "false"},
        // Elements that are neither strings nor numbers are skipped; the
        // resource root is kept last.
        {"(function() local p = fu:setSearchPaths({RES, true, 5}):getSearchPaths() "
         "return #p .. ' ' .. tostring(p[1] == RES) .. ' ' .. p[2]:sub(-2) end)()",
         "3 true 5/"},
        {"#fu:addSearchPath(RES .. 'front', true):getSearchPaths() .. fu:getSearchPaths()[1]:sub(-6)", "4front/"},
        {"fu:setSearchResolutionsOrder({'hd'}):addSearchResolutionsOrder('sd', true):getSearchResolutionsOrder()[1]",
         "sd/"},
        {"fu:purgeCachedEntries() == fu", "true"},
    });
    // getValueMapFromData takes the length from the script, so a length of 4 for the three bytes
    // of 'abc', or a negative one, is refused before anything is parsed. Messages for
    // loadFilenameLookup carry the longer native name, and getStringFromFile reports a wrong type
    // as a wrong count.
    expectErrors({
        {"fu:addSearchPath()", "kt.FileUtils:addSearchPath has wrong number of arguments: 0, was expecting 1 \n"},
        {"fu:addSearchPath('a', true, 1)",
         "kt.FileUtils:addSearchPath has wrong number of arguments: 3, was expecting 1 \n"},
        {"fu:loadFilenameLookup()",
         "kt.FileUtils:loadFilenameLookupDictionaryFromFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"fu:loadFilenameLookup({})",
         "invalid arguments in function 'lua_kite_FileUtils_loadFilenameLookupDictionaryFromFile'"},
        {"fu:getValueMapFromData('abc', 4)", "invalid arguments in function 'lua_kite_FileUtils_getValueMapFromData'"},
        {"fu:getValueMapFromData('abc', -1)", "invalid arguments in function 'lua_kite_FileUtils_getValueMapFromData'"},
        {"fu:getValueMapFromData('abc')",
         "kt.FileUtils:getValueMapFromData has wrong number of arguments: 1, was expecting 2 \n"},
        {"fu:getStringFromFile({})", "kt.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n"},
        {"fu:isFileExist({})", "invalid arguments in function 'lua_kite_FileUtils_isFileExist'"},
        {"kt.FileUtils:getInstance(1)", "kt.FileUtils:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.FileUtils.isFileExist(kt.Node:create(), 'a')",
         "invalid arguments in function 'lua_kite_FileUtils_isFileExist'"},
    });
}

// Every writer's answer is compared with what is on disk afterwards, including failures such as a
// missing folder or a file that is already gone.
TEST_F(LuaFileBindingsTest, WritersReportTheirRealResult)
{
    // The rows form a chain: p.plist is written, renamed to q.plist and removed, so renaming
    // p.plist again and removing q.plist a second time must both give false. The last row moves
    // the writable folder down to "in" while W keeps the old path, so new rows that write belong
    // above it.
    expectValues({
        {"fu:writeToFile({a = 1, b = 'two'}, W .. 'p.plist')", "true"},
        {"fu:getValueMapFromFile(W .. 'p.plist').b", "two"},
        // The folder does not exist: nothing is written, and the script hears it.
        {"fu:writeToFile({a = 1}, W .. 'missing/p.plist')", "false"},
        {"fu:createDirectory(W .. 'sub/deeper') and fu:isDirectoryExist(W .. 'sub/deeper')", "true"},
        {"fu:renameFile(W, 'p.plist', 'q.plist') and fu:isFileExist(W .. 'q.plist')", "true"},
        {"fu:renameFile(W, 'p.plist', 'r.plist')", "false"},
        {"fu:removeFile(W .. 'q.plist')", "true"},
        {"fu:removeFile(W .. 'q.plist')", "false"},
        {"fu:removeDirectory(W .. 'sub/') and fu:isDirectoryExist(W .. 'sub/')", "false"},
        // ".." and links that stay inside are fine.
        {"fu:writeToFile({}, W .. 'in/../inside.plist') and fu:isFileExist(W .. 'inside.plist')", "true"},
        {"fu:writeToFile({}, W .. 'inlink/x.plist') and fu:isFileExist(W .. 'in/x.plist')", "true"},
        {"fu:setWritablePath(W .. 'in'):getWritablePath() == W .. 'in/'", "true"},
    });
    // These are refused for the number or the type of their arguments, so none of them gets as far
    // as touching a file.
    expectErrors({
        {"fu:writeToFile({})", "kt.FileUtils:writeToFile has wrong number of arguments: 1, was expecting 2 \n"},
        {"fu:writeToFile(1, W .. 'x')", "invalid arguments in function 'lua_kite_FileUtils_writeToFile'"},
        {"fu:renameFile(W, 'a')", "kt.FileUtils:renameFile has wrong number of arguments: 2, was expecting 3 \n"},
        {"fu:createDirectory({})", "invalid arguments in function 'lua_kite_FileUtils_createDirectory'"},
    });
}

// Tries to leave the writable folder by each way a path offers: an absolute path, a relative one,
// "..", a link to a folder, a link to a file and a circle of links. Each must raise an error that
// names the function, and the disk is checked afterwards.
TEST_F(LuaFileBindingsTest, ChangesOutsideTheWritableFolderAreRefused)
{
    // In 'in/../../outside' the first ".." returns to the writable folder and the second leaves
    // it, so counting from the start of the path is not enough. renameFile is tried with the old
    // name, the new name and the folder each pointing outside. The writable folder itself may not
    // be removed either, although it is not outside in the plain sense.
    const std::vector<LuaErrorCase> escapes = {
        {"fu:writeToFile({}, OUT .. 'x.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:writeToFile({}, W .. '../outside/x.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:writeToFile({}, W .. 'in/../../outside/x.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:writeToFile({}, W .. 'out/x.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:writeToFile({}, W .. 'victimlink')", "kt.FileUtils:writeToFile: '"},
        {"fu:writeToFile({}, 'relative.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:removeFile(OUT .. 'victim')", "kt.FileUtils:removeFile: '"},
        {"fu:removeFile(W .. 'out/victim')", "kt.FileUtils:removeFile: '"},
        {"fu:removeFile(W .. 'victimlink')", "kt.FileUtils:removeFile: '"},
        {"fu:renameFile(W, '../outside/victim', 'stolen')", "kt.FileUtils:renameFile: '"},
        {"fu:renameFile(W, 'inlink', '../outside/moved')", "kt.FileUtils:renameFile: '"},
        {"fu:renameFile(W .. 'out/', 'victim', 'renamed')", "kt.FileUtils:renameFile: '"},
        {"fu:createDirectory(OUT .. 'made')", "kt.FileUtils:createDirectory: '"},
        {"fu:createDirectory(W .. 'out/made')", "kt.FileUtils:createDirectory: '"},
        {"fu:removeDirectory(W .. 'out/')", "kt.FileUtils:removeDirectory: '"},
        {"fu:removeDirectory(W)", "kt.FileUtils:removeDirectory: '"},
        {"fu:removeDirectory(W .. '../')", "kt.FileUtils:removeDirectory: '"},
        {"fu:setWritablePath('/tmp')", "kt.FileUtils:setWritablePath: '"},
        {"fu:setWritablePath(W .. 'out')", "kt.FileUtils:setWritablePath: '"},
        {"fu:setWritablePath('')", "kt.FileUtils:setWritablePath: '"},
        // Links that loop cannot be resolved: refused, not followed forever.
        {"fu:writeToFile({}, W .. 'loopa/x.plist')", "kt.FileUtils:writeToFile: '"},
        {"fu:removeFile(W .. 'loopb')", "kt.FileUtils:removeFile: '"},
    };
    for (const LuaErrorCase& c : escapes) {
        // The case's text becomes the body of a function, and errorOf returns the message it
        // raised.
        const std::string message = lua.eval("errorOf(function() " + c.statement + " end)");
        // The refused path stands in the middle of the message, so the part before it and the part
        // after it are searched for separately. Here messageEnd holds the beginning of the
        // message.
        EXPECT_NE(std::string::npos, message.find(c.messageEnd)) << c.statement << ": " << message;
        EXPECT_NE(std::string::npos, message.find("is outside the writable folder")) << c.statement << ": " << message;
    }
    // An error raised in a binding must not leave values on the Lua stack, even after this many in
    // a row.
    EXPECT_EQ(0, lua_gettop(lua.state()));
    // Nothing outside changed, and the folder and the links are still there.
    EXPECT_TRUE(luaFileBindingsExists(outside + "victim"));
    // A writer that checked the path only after opening the file would pass the message checks and
    // still leave an empty file here.
    EXPECT_FALSE(luaFileBindingsExists(outside + "x.plist"));
    EXPECT_FALSE(luaFileBindingsExists(outside + "made"));
    // The three renames would have produced these names, one for each way out that was tried.
    EXPECT_FALSE(luaFileBindingsExists(outside + "moved") || luaFileBindingsExists(outside + "renamed") || luaFileBindingsExists(writable + "stolen"));
    // The calls on the links were refused as a whole: neither the link nor its target was removed.
    EXPECT_TRUE(luaFileBindingsExists(writable + "victimlink") && luaFileBindingsExists(writable + "out"));
    // The three refused calls to setWritablePath left the old path in force. Had one been
    // accepted, later cases would have been judged against the wrong folder.
    EXPECT_EQ(writable, FileUtils::getInstance()->getWritablePath());
    // Reading is not confined.
    expectValues({{"fu:getStringFromFile(OUT .. 'victim')", "keep me"}, {"fu:isFileExist(OUT .. 'victim')", "true"}});
}

// A script can keep a box after the native object behind it is gone. Such a box must be refused as
// self and must neither reach the old object nor cause a new one to be made.
TEST_F(LuaFileBindingsTest, BoxesKeptPastDestroyInstanceAreRefused)
{
    // Both boxes stay in globals, fu from SetUp and ud from here. destroyInstance returns the
    // class table it was called on, which the two asserts check by identity.
    ASSERT_EQ("", lua.run("ud = kt.UserDefault:getInstance() "
                          "assert(rawequal(kt.FileUtils:destroyInstance(), kt.FileUtils)) "
                          "assert(rawequal(kt.UserDefault:destroyInstance(), kt.UserDefault))"));
    // peekInstance only looks. getInstance would make a new object here and hide what is being
    // tested.
    ASSERT_EQ(nullptr, FileUtils::peekInstance());
    ASSERT_EQ(nullptr, UserDefault::peekInstance());
    // All arguments are valid, so the stale self is the only reason for refusal. getStringFromFile
    // words it differently from the others.
    expectErrors({
        {"fu:isFileExist('a')", "invalid arguments in function 'lua_kite_FileUtils_isFileExist'"},
        {"fu:getSearchPaths()", "invalid arguments in function 'lua_kite_FileUtils_getSearchPaths'"},
        {"fu:removeFile(W .. 'a')", "invalid arguments in function 'lua_kite_FileUtils_removeFile'"},
        {"fu:writeToFile({}, W .. 'a')", "invalid arguments in function 'lua_kite_FileUtils_writeToFile'"},
        {"fu:getValueMapFromData('a', 1)", "invalid arguments in function 'lua_kite_FileUtils_getValueMapFromData'"},
        {"fu:getStringFromFile('a')", "invalid 'self' in function 'kt.FileUtils:getStringFromFile'"},
        {"ud:getIntegerForKey('k')", "invalid arguments in function 'lua_kite_UserDefault_getIntegerForKey'"},
        {"ud:setStringForKey('k', 'v')", "invalid arguments in function 'lua_kite_UserDefault_setStringForKey'"},
        {"ud:flush()", "invalid arguments in function 'lua_kite_UserDefault_flush'"},
    });
    // Nothing was made by the refused calls; the next getInstance makes a working one.
    EXPECT_EQ(nullptr, FileUtils::peekInstance());
    // A binding that went through getInstance to check its self would have left an object behind.
    EXPECT_EQ(nullptr, UserDefault::peekInstance());
    ASSERT_NE(nullptr, FileUtils::getInstance());
    // The new object does not know the folder chosen in SetUp. It must be set again before the
    // defaults are used, as their store lives there.
    FileUtils::getInstance()->setWritablePath(writable);
    expectValues({
        {"kt.FileUtils:getInstance():isFileExist(W .. 'out')", "true"},
        {"kt.UserDefault:getInstance():setIntegerForKey('k', 3):getIntegerForKey('k')", "3"},
    });
}

// Checks the type tables for both classes, and that their boxes do not own the singletons they
// point to.
TEST_F(LuaFileBindingsTest, ClassesAreRegisteredAsRoots)
{
    // These are type names as the Itanium C++ ABI mangles them: between N and E each part follows
    // its length, so 4kite and 9FileUtils give kite::FileUtils. Renaming a class or its namespace
    // changes this text.
    EXPECT_EQ("kt.FileUtils", findLuaTypeForRtti("N4kite9FileUtilsE"));
    EXPECT_EQ("kt.UserDefault", findLuaTypeForRtti("N4kite11UserDefaultE"));
    // The second table is searched by the bare class name, without the namespace.
    EXPECT_EQ("kt.FileUtils", findLuaTypeForClass("FileUtils"));
    EXPECT_EQ("kt.UserDefault", findLuaTypeForClass("UserDefault"));
    // Plain boxes of singletons: no Ref functions, and collecting a box
    // leaves the object alone.
    FileUtils* files = FileUtils::peekInstance();
    // The defaults are made here if need be, so that there is an object whose survival can be
    // checked.
    UserDefault* defaults = UserDefault::getInstance();
    // Clearing fu and using the defaults' box only in passing leaves both open to collection. Two
    // passes are made because Lua runs a finalizer in one cycle and frees the userdata in a later
    // one.
    ASSERT_EQ("", lua.run("fu = nil kt.UserDefault:getInstance() collectgarbage() collectgarbage()"));
    // The same addresses as before show that the objects were neither destroyed nor made anew.
    EXPECT_EQ(files, FileUtils::peekInstance());
    EXPECT_EQ(defaults, UserDefault::peekInstance());
    expectValues({
        {"tostring(kt.FileUtils.retain) .. ' ' .. tostring(kt.UserDefault.release)", "nil nil"},
        {"kt.FileUtils:getInstance():getWritablePath() == W", "true"},
        {"kt.UserDefault:getInstance():setBoolForKey('b', true):getBoolForKey('b')", "true"},
    });
}

// Each setter returns the object, so a row can write and read back in one expression. The rows
// cover the built-in default, a default given by the caller and a stored value.
TEST_F(LuaFileBindingsTest, ScriptsReadAndWriteDefaults)
{
    ASSERT_EQ("", lua.run("ud = kt.UserDefault:getInstance()"));
    // 7.9 is cut to 7, not rounded. The decimals 0.5, 1.5 and 2.25 are exact in binary and can be
    // compared as text, while 0.1 is compared as a number inside Lua to show that the double comes
    // back unchanged. The doubled backslash lets Lua, not C++, turn \0 into a zero byte, so the
    // key 'key\0tail' is stored under "key".
    expectValues({
        {"tolua.type(ud) .. ' ' .. tostring(rawequal(ud, kt.UserDefault:getInstance()))", "kt.UserDefault true"},
        {"ud:getIntegerForKey('absent') .. ' ' .. ud:getIntegerForKey('absent', 9)", "0 9"},
        {"ud:setIntegerForKey('i', 42):getIntegerForKey('i')", "42"},
        {"ud:setIntegerForKey('t', 7.9):getIntegerForKey('t')", "7"},
        {"ud:setFloatForKey('f', 0.5):getFloatForKey('f') .. ' ' .. ud:getFloatForKey('nof', 1.5)", "0.5 1.5"},
        {"ud:setDoubleForKey('d', 0.1):getDoubleForKey('d') == 0.1", "true"},
        {"ud:getDoubleForKey('nod', 2.25)", "2.25"},
        {"tostring(ud:setBoolForKey('b', true):getBoolForKey('b')) .. tostring(ud:getBoolForKey('nob'))", "truefalse"},
        {"ud:getBoolForKey('nob', true)", "true"},
        {"ud:setStringForKey('s', 'kite'):getStringForKey('s')", "kite"},
        {"ud:getStringForKey('nos') .. '|' .. ud:getStringForKey('nos', 'dflt')", "|dflt"},
        // A text or a key is cut at its first zero byte.
        {"ud:setStringForKey('z', 'ab\\0cd'):getStringForKey('z')", "ab"},
        {"ud:setIntegerForKey('key\\0tail', 5):getIntegerForKey('key')", "5"},
        {"ud:flush() == ud", "true"},
        {"type(kt.UserDefault:getXMLFilePath()) .. ' ' .. tostring(kt.UserDefault:isXMLFileExist())", "string false"},
    });
    // A default of the wrong type is reported as a wrong count, 2 where 1 was expected, though two
    // arguments are accepted when the types fit. The last row passes the FileUtils box as self,
    // which is refused although it is a valid box of another class.
    expectErrors({
        {"ud:getIntegerForKey('i', 'x')", "kt.UserDefault:getIntegerForKey has wrong number of arguments: 2, was expecting 1 \n"},
        {"ud:getIntegerForKey()", "kt.UserDefault:getIntegerForKey has wrong number of arguments: 0, was expecting 1 \n"},
        {"ud:getStringForKey('a', 'b', 'c')",
         "kt.UserDefault:getStringForKey has wrong number of arguments: 3, was expecting 1 \n"},
        {"ud:setIntegerForKey('i')", "kt.UserDefault:setIntegerForKey has wrong number of arguments: 1, was expecting 2 \n"},
        {"ud:setIntegerForKey('i', {})", "invalid arguments in function 'lua_kite_UserDefault_setIntegerForKey'"},
        {"kt.UserDefault:isXMLFileExist(1)", "kt.UserDefault:isXMLFileExist has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.UserDefault:getInstance(1)", "kt.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n"},
        {"kt.UserDefault.flush(fu)", "invalid arguments in function 'lua_kite_UserDefault_flush'"},
    });
    // The values reach the native store.
    EXPECT_EQ(42, UserDefault::getInstance()->getIntegerForKey("i"));
}

} // namespace
} // namespace test
} // namespace kite
