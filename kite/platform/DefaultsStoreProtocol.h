#pragma once
// kite::DefaultsStoreProtocol: the platform's per-user defaults store as
// UserDefault sees it. Typed values live under byte-string keys; reading a
// key as another kind converts as the platform's store does. Each platform
// folder implements it (and the two statics below) once.
//
// All operations may be called from any thread.

#include <cstddef>
#include <string>

namespace kite {

class DefaultsStoreProtocol
{
public:
    // The process's store, made on first use.
    static DefaultsStoreProtocol* getInstance();
    // The folder (ending in "/") of the settings file of older versions,
    // "UserDefault.xml", whose values move into the store when read.
    static std::string getLegacyFolder();

    virtual ~DefaultsStoreProtocol() = default;

    // Each setter replaces whatever the key held, of any kind.
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setInteger(const std::string& key, int value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setDouble(const std::string& key, double value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setData(const unsigned char* bytes, size_t size, const std::string& key) = 0;

    // True (and *value set) when the key holds a value readable as the kind
    // asked for; false leaves *value alone.
    virtual bool getBool(const std::string& key, bool* value) const = 0;
    virtual bool getInteger(const std::string& key, int* value) const = 0;
    virtual bool getFloat(const std::string& key, float* value) const = 0;
    virtual bool getDouble(const std::string& key, double* value) const = 0;
    virtual bool getString(const std::string& key, std::string* value) const = 0;
    virtual bool getData(const std::string& key, std::string* bytes) const = 0;

    virtual bool hasKey(const std::string& key) const = 0;

    // Writes pending changes to the store's file; false when that failed
    // (the changes then stay pending) or the store has no file.
    virtual bool synchronize() = 0;
};

} // namespace kite
