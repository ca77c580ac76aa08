#pragma once
// kite::Configuration: the process-wide record of engine build facts and GPU
// capabilities. A string-keyed dictionary anybody may read with a default,
// plus typed capability fields for the hot paths of the renderer, textures
// and image decoders.

#include "kite/base/Ref.h"
#include "kite/base/Value.h"

#include <string>

namespace kite {

class Configuration : public Ref
{
public:
    // The singleton, made and initialised on first use.
    static Configuration* getInstance();
    // Releases the singleton, when there is one; the next getInstance makes
    // a fresh one.
    static void destroyInstance();

    ~Configuration() override;

    // Writes the build keys ("kite.version", "kite.compiled_with_profiler",
    // "kite.compiled_with_gl_state_cache", "kite.build_type").
    bool init();

    // Reads the GPU's strings, limits and extensions from the current GL
    // context into the "gl.*" keys and the typed fields. Call again to refresh.
    void gatherGPUInfo();

    // True when the extension string is known and contains searchName
    // anywhere, so a prefix such as "GL_QCOM" matches.
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value of key, or defaultValue itself when the key is absent:
    // the caller's object must then outlive its use of the result.
    const Value& getValue(const std::string& key, const Value& defaultValue) const;

    // The whole dictionary, printed as a map value.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 data is always decoded in software on this platform.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }

    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

protected:
    Configuration();

    static Configuration* s_sharedConfiguration;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy of the GL_EXTENSIONS string, so probes stay valid whatever
    // becomes of the context; unknown until gatherGPUInfo finds one.
    bool _glExtensionsKnown = false;
    std::string _glExtensions;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

} // namespace kite
