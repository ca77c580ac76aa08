#pragma once
// kite::GLProgramCache: the process-wide map from a program name to a
// GLProgram, filled on first use with the engine's built-in programs.
// Main thread only (it compiles on the current GL context).

#include "kite/base/Ref.h"

#include <string>
#include <unordered_map>

namespace kite {

class GLProgram;

class GLProgramCache : public Ref
{
public:
    GLProgramCache();
    ~GLProgramCache() override;

    // The shared cache, made on first call with every built-in program loaded.
    static GLProgramCache* getInstance();
    // Releases the shared cache and its programs; the next getInstance makes
    // a new one.
    static void destroyInstance();

    // Builds every built-in program that has no entry under its key yet.
    void loadDefaultGLPrograms();
    // Compiles, links and sets up `program` as built-in program number
    // `type` (0 to 26); an unknown type leaves the program as it is.
    void loadDefaultGLProgram(GLProgram* program, int type);
    // After a context loss: rebuilds the GL objects of the built-in programs
    // inside the existing objects, so every holder keeps working.
    void reloadDefaultGLPrograms();

    // The program stored under key, or null.
    GLProgram* getGLProgram(const std::string& key);
    // The program stored under key when it is the one the cache built there
    // from the engine's own sources; null once a game stored another program
    // under that key. The renderer's shortcuts that rely on what a built-in
    // program computes ask this, never getGLProgram.
    GLProgram* getBuiltInGLProgram(const std::string& key);
    // Stores program under key (retained), releasing the one stored before;
    // a null program just removes the entry.
    void addGLProgram(GLProgram* program, const std::string& key);

    // The "#define MAX_..._LIGHT_NUM" lines for the lit 3D programs, from
    // the configuration's light limits.
    std::string getShaderMacrosForLight() const;

private:
    // The loops and the build above, on the thread that holds the context.
    void loadDefaultGLProgramsHere();
    void reloadDefaultGLProgramsHere();
    void buildDefaultGLProgram(GLProgram* program, int type);

    std::unordered_map<std::string, GLProgram*> _programsByKey;
    // The programs loadDefaultGLPrograms made, by key, retained so that one
    // taken out and stored again is still known for what it is.
    std::unordered_map<std::string, GLProgram*> _builtInByKey;
};

} // namespace kite
