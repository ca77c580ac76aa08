/*
 * Serves typed settings by key from the defaults store and carries values over from an older XML
 * file one key at a time. A getter looks in that file first: a value found there is converted, put
 * in the store and returned, and its element is deleted once the store reports a successful
 * synchronize. Without such an element the getter asks the store, starting from the caller's
 * default. Setters delete the legacy element before storing, because a later getter would prefer
 * it to the store. The file's path is static state that getInstance fills before it makes the
 * object; while it is empty, the legacy lookup finds nothing.
 */
#include "kite/platform/UserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <tinyxml2.h>

#include "kite/base/Base64.h"
#include "kite/base/Log.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/DefaultsStoreProtocol.h"
#include "kite/platform/FileUtils.h"

namespace kite {

UserDefault* UserDefault::_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

DefaultsStoreProtocol* store()
{
    return DefaultsStoreProtocol::getInstance();
}

// The element of the legacy file named key, with the document holding it in
// *document; null when there is none. A file whose root has no child element
// left is deleted.
tinyxml2::XMLElement* getXMLNodeForKey(const char* key, std::unique_ptr<tinyxml2::XMLDocument>* document)
{
    // A null key returns here, so the strcmp below never gets one. Nothing is cached between
    // lookups: as long as the file exists, each call reads and parses it again.
    if (!key || !UserDefault::isXMLFileExist())
        return nullptr;
    const std::string& path = UserDefault::getXMLFilePath();
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string text = fileUtils ? fileUtils->getStringFromFile(path) : std::string();
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    auto doc = std::make_unique<tinyxml2::XMLDocument>();
    // A file that does not parse is left alone: rewriting the part that was
    // read would lose the rest.
    tinyxml2::XMLElement* root = doc->Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS
        ? doc->RootElement()
        : nullptr;
    if (!root) {
        log("read root node error");
        return nullptr;
    }
    // This test comes before the search, so the file outlives its last element by one lookup:
    // deleteNode writes back a root with no children, and the next lookup removes the file.
    tinyxml2::XMLElement* element = root->FirstChildElement();
    if (!element) {
        remove(path.c_str());
        return nullptr;
    }
    // Only direct children of the root are compared, with case, and the first match wins.
    for (; element; element = element->NextSiblingElement()) {
        if (strcmp(element->Name(), key) == 0)
            break;
    }
    // The element is owned by its document, so the caller must hold the document as long as it
    // uses the element. Moving the unique_ptr leaves the document at its address, which keeps the
    // pointer valid.
    if (element)
        *document = std::move(doc);
    return element;
}

// Removes the element from the legacy file and writes the file back (through
// a temporary file, so a failed write leaves the old file whole).
void deleteNode(std::unique_ptr<tinyxml2::XMLDocument>& document, tinyxml2::XMLElement* element)
{
    // A null element is an ordinary case: setters pass the lookup's result straight in, whether or
    // not the key was in the file.
    if (!document || !element)
        return;
    // This frees the element, and with it any text pointer that legacyText gave out.
    element->Parent()->DeleteChild(element);
    tinyxml2::XMLPrinter printer(nullptr, false);
    document->Print(&printer);
    // CStrSize counts the terminating null, which must not reach the file: 6 means 5 characters of
    // text. The test for zero keeps the subtraction from turning into a huge size_t.
    std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
    if (!writeFileAtomically(UserDefault::getXMLFilePath(), text.data(), text.size()))
        log("can not write xml file");
    document.reset();
}

// The text of a legacy element's first child, or null when it has none.
const char* legacyText(const tinyxml2::XMLElement* element)
{
    // An element such as <volume/> has no child and gives null, which the getters treat as no
    // value. The text returned belongs to the document and dies with it.
    const tinyxml2::XMLNode* child = element ? element->FirstChild() : nullptr;
    return child ? child->Value() : nullptr;
}

// Finishes a migration: the value is already in the defaults store; the
// legacy element goes only once the store has reached the disk, so a failed
// write never loses the value.
void finishMigration(std::unique_ptr<tinyxml2::XMLDocument>& document, tinyxml2::XMLElement* element)
{
    // When synchronize fails, the element stays and the next get of the key migrates it again.
    // After a success the caller's node is gone, so callers return a value they copied earlier.
    if (store()->synchronize())
        deleteNode(document, element);
}

// The C conversions of the legacy texts, kept inside the ranges of their
// types (out-of-range text saturates instead of overflowing).
int legacyInt(const char* text)
{
    // strtoll stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives
    // 0. It saturates at the limits of long long itself, so "3000000000" and far longer numbers
    // all end at the int maximum.
    long long v = strtoll(text, nullptr, 10);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

float legacyFloat(const char* text)
{
    // The range is checked while the value is still a double, since converting one outside float's
    // range is undefined. "1e39" becomes infinity; a NaN fails both comparisons and passes through
    // as NaN.
    double d = atof(text);
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

UserDefault* UserDefault::getInstance()
{
    // The path has to be set before the first getter runs, or isXMLFileExist would report no file
    // and old values would be passed over.
    if (!_userDefault) {
        initXMLFilePath();
        _userDefault = new UserDefault();
    }
    return _userDefault;
}

void UserDefault::destroyInstance()
{
    // Deleting null does nothing, so this may be called with no instance. The legacy path stays
    // set, and a later getInstance makes a new object that uses the same file.
    delete _userDefault;
    _userDefault = nullptr;
}

void UserDefault::initXMLFilePath()
{
    if (!_isFilePathInitialized) {
        _filePath = DefaultsStoreProtocol::getLegacyFolder() + "UserDefault.xml";
        _isFilePathInitialized = true;
    }
}

const std::string& UserDefault::getXMLFilePath()
{
    return _filePath;
}

bool UserDefault::isXMLFileExist()
{
    FileUtils* fileUtils = FileUtils::getInstance();
    return !_filePath.empty() && fileUtils && fileUtils->isFileExist(_filePath);
}

bool UserDefault::getBoolForKey(const char* key)
{
    // Calls the virtual overload, so a derived class that overrides the two-argument form changes
    // this one too. The other short getters work the same way.
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            // Only the exact text "true" counts as true; "1" and "TRUE" both migrate as false.
            bool value = strcmp(text, "true") == 0;
            store()->setBool(key, value);
            finishMigration(document, node);
            return value;
        }
        // An element without text has no value to lose, so it goes at once, without a synchronize,
        // and the store is asked instead.
        deleteNode(document, node);
    }
    // The default is in place before the store is asked, so it is the result when the store writes
    // nothing or the key is null.
    bool value = defaultValue;
    if (key)
        store()->getBool(key, &value);
    return value;
}

int UserDefault::getIntegerForKey(const char* key)
{
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            int value = legacyInt(text);
            store()->setInteger(key, value);
            finishMigration(document, node);
            return value;
        }
        deleteNode(document, node);
    }
    int value = defaultValue;
    if (key)
        store()->getInteger(key, &value);
    return value;
}

float UserDefault::getFloatForKey(const char* key)
{
    return getFloatForKey(key, 0.0f);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            float value = legacyFloat(text);
            store()->setFloat(key, value);
            finishMigration(document, node);
            return value;
        }
        deleteNode(document, node);
    }
    float value = defaultValue;
    if (key)
        store()->getFloat(key, &value);
    return value;
}

double UserDefault::getDoubleForKey(const char* key)
{
    return getDoubleForKey(key, 0.0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            // The target is already a double, so no narrowing check is needed as in the int and
            // float getters.
            double value = atof(text);
            store()->setDouble(key, value);
            finishMigration(document, node);
            return value;
        }
        deleteNode(document, node);
    }
    double value = defaultValue;
    if (key)
        store()->getDouble(key, &value);
    return value;
}

std::string UserDefault::getStringForKey(const char* key)
{
    return getStringForKey(key, "");
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            // The copy has to be made before finishMigration, which may free the document that
            // text points into.
            std::string value = text;
            store()->setString(key, value);
            finishMigration(document, node);
            return value;
        }
        deleteNode(document, node);
    }
    std::string value = defaultValue;
    if (key)
        store()->getString(key, &value);
    return value;
}

Data UserDefault::getDataForKey(const char* key)
{
    return getDataForKey(key, Data::Null);
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &document);
    if (node) {
        if (const char* text = legacyText(node)) {
            unsigned char* decoded = nullptr;
            size_t textLength = strlen(text);
            // The length is tested before the cast to unsigned int, so the cast cannot drop bits.
            // Longer text skips decoding and is handled like text that decodes to nothing.
            int length = textLength <= std::numeric_limits<unsigned int>::max() / 4
                ? base64Decode(reinterpret_cast<const unsigned char*>(text),
                               static_cast<unsigned int>(textLength), &decoded)
                : 0;
            // Text that decodes to nothing stays in the file.
            if (decoded && length > 0) {
                Data value;
                value.fastSet(decoded, length);
                store()->setData(value.getBytes(), static_cast<size_t>(value.getSize()), key);
                finishMigration(document, node);
                return value;
            }
            // The buffer is freed only on the path that did not hand it to fastSet; freeing null
            // is harmless. The element is kept and the store is asked next.
            free(decoded);
        } else {
            deleteNode(document, node);
        }
    }
    std::string bytes;
    // getData's result tells whether there is a value, so the default is returned only when it
    // reports none. The string serves as a byte container and may hold zero bytes.
    if (key && store()->getData(key, &bytes)) {
        Data value;
        value.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
        return value;
    }
    return defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    // deleteNode takes the document by reference, so the lookup has filled it by the time the body
    // runs, whichever argument is evaluated first. The same holds in the other setters.
    deleteNode(document, getXMLNodeForKey(key, &document));
    store()->setBool(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    deleteNode(document, getXMLNodeForKey(key, &document));
    store()->setInteger(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    deleteNode(document, getXMLNodeForKey(key, &document));
    store()->setFloat(key, value);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    deleteNode(document, getXMLNodeForKey(key, &document));
    store()->setDouble(key, value);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    deleteNode(document, getXMLNodeForKey(key, &document));
    store()->setString(key, value);
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    if (!key)
        return;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    deleteNode(document, getXMLNodeForKey(key, &document));
    // Null data is stored with length 0 instead of asking it for a size.
    store()->setData(value.getBytes(), value.isNull() ? 0 : static_cast<size_t>(value.getSize()), key);
}

void UserDefault::flush()
{
    // Setters rely on this call to reach the disk, whereas a migration in a getter synchronizes by
    // itself.
    store()->synchronize();
}

} // namespace kite
