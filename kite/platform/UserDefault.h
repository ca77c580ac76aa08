#pragma once
// kite::UserDefault: the persistent store of small settings (booleans,
// integers, floats, doubles, strings and binary data under string keys). The
// values live in the platform's defaults store. Installations from before it
// kept the same keys in "UserDefault.xml" in the caches folder; every access
// looks for its key there first and moves a value it finds into the defaults
// store, so the old file empties key by key and is deleted once empty.

#include <string>

#include "kite/base/Data.h"

namespace kite {

class UserDefault
{
public:
    // Getters: the value stored under key, or defaultValue when there is
    // none (a null key always gives the default).
    bool getBoolForKey(const char* key);
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    virtual float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    Data getDataForKey(const char* key);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    // Setters drop the key from the legacy file first, so its old value never
    // comes back, then store the value. They do not write to disk; a null key
    // is ignored.
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes the stored values to disk.
    virtual void flush();

    static UserDefault* getInstance();
    static void destroyInstance();
    // The singleton when it exists, else null; makes nothing.
    static UserDefault* peekInstance() { return _userDefault; }

    // The legacy file: the caches folder followed by "UserDefault.xml", fixed
    // at the first call for the rest of the process.
    static void initXMLFilePath();
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

protected:
    UserDefault() = default;
    // Virtual, so that deleting the singleton through this type is sound
    // whatever class made it.
    virtual ~UserDefault() = default;

private:
    static UserDefault* _userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

} // namespace kite
