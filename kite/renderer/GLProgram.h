#pragma once
// kite::GLProgram: one linked GLSL ES 1.00 program with what the engine needs
// to drive it: fixed locations for the engine's vertex attributes, the tables
// of active attributes and user uniforms, the locations of the built-in KT_
// uniforms (declared by a header put in front of every source), and a cache
// of the last value sent to each uniform location so that unchanged values
// cost no GL call. Main thread only.

#include "kite/base/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class GLProgramState;
class Mat4;
class RendererContext;

// One active user uniform of a linked program.
struct Uniform
{
    GLint location;
    GLint size;
    GLenum type;
    std::string name;
};

// One active vertex attribute of a linked program.
struct VertexAttrib
{
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

class GLProgram : public Ref
{
public:
    // Attribute numbers: 0 to 6 are bound to their names before every link;
    // the blend attributes get whatever location the linker gives them.
    enum
    {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_MAX,
    };

    // Indexes of the built-in uniform locations.
    enum
    {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs in the program cache.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;

    // Built-in uniform names, in the order of the location indexes above.
    static const char* const UNIFORM_NAME_AMBIENT_COLOR;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    // The threshold of the alpha-test fragment shader (an ordinary uniform).
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Attribute names.
    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;
    static const char* const ATTRIBUTE_NAME_NORMAL;
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;

    // An empty program: no GL objects, no built-ins in use.
    GLProgram();
    ~GLProgram() override;

    // Compile, link and read back the uniforms; an autoreleased program, or
    // null when a shader does not compile or the program does not link.
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    // Creates the GL program and compiles and attaches each source that is
    // not null, behind the engine's header. False as soon as a shader fails
    // to compile (its log is then in getVertexShaderLog/getFragmentShaderLog).
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // The same with the texts of two files found through the search paths;
    // an unreadable file gives an empty source, which does not compile.
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    // Binds the fixed attribute locations, links, reads back the active
    // attributes and user uniforms and deletes the shaders. False when the
    // program did not link (the tables are then empty).
    bool link();
    // Looks up the built-in uniforms, makes the program current and points
    // the samplers KT_Texture0..3 at texture units 0..3.
    void updateUniforms();
    // initWithByteArrays, link and updateUniforms in one go on the thread
    // that holds the context (one wait for a GL thread); false when a step fails.
    bool build(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // Makes the program current through the GL state cache.
    void use();

    // The table records, or null when the program has none of that name.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);

    // Direct GL queries on the program.
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getUniformLocationForName(const char* name) const;
    void bindAttribLocation(const std::string& attributeName, GLuint index) const;

    // The info logs of the shaders; empty once link() deleted them.
    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;

    // The built-in uniforms in use, for the Director's current model-view
    // matrix or for the given one; unchanged values are not sent again.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Forgets the GL objects without deleting them (their context is gone)
    // and empties the value cache; the program can then be loaded again.
    void reset();

    // The GL program name (0 = none).
    GLuint getProgram() const { return _glProgramName; }

    // How many times link() ran on this object. Holders of references into
    // the attribute and uniform tables compare it with the number they saw
    // to learn that the tables were rebuilt (as after a context loss).
    uint32_t getLinkCount() const { return _linkCount; }

    virtual std::string getDescription() const;

    // Cached uniform setters: each sends its value only when it differs from
    // the last one sent to that location. A location below 0 and an empty
    // or null array send nothing.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

protected:
    // The program states read the attribute and uniform tables directly.
    friend class GLProgramState;

    // True when the value must be sent: the location is valid and the value
    // differs from the last one stored for it (which it then replaces).
    bool updateUniformLocation(GLint location, const GLvoid* data, size_t bytes);

    // The three steps' own work, made where the context is current.
    bool initWithByteArraysHere(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool linkHere();
    void updateUniformsHere();

    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    void deleteShaders();
    std::string shaderLog(GLuint shader) const;

    GLuint _glProgramName;
    GLuint _vertexShaderName;
    GLuint _fragmentShaderName;
    GLint _builtinUniformLocations[UNIFORM_MAX];
    struct BuiltinFlags
    {
        unsigned int timeUsed : 1;
        unsigned int normalMatrixUsed : 1;
        unsigned int mvpUsed : 1;
        unsigned int mvUsed : 1;
        unsigned int projectionUsed : 1;
        unsigned int randomUsed : 1;
    } _builtinFlags;
    std::unordered_map<std::string, Uniform> _uniformsByName;
    std::unordered_map<std::string, VertexAttrib> _attributesByName;
    // Last value sent per location; the stored size is the buffer's length.
    std::unordered_map<GLint, std::vector<uint8_t>> _uniformValueCache;
    RendererContext* _context;
    uint32_t _linkCount;
};

} // namespace kite
