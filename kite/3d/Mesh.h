#pragma once
// One drawable part of a 3D sprite: a mesh part of some vertex data with a
// texture, a program state, a blend function, an optional skin, a
// model-space box (after the skin's pose at the time it is set) and the one
// mesh command re-initialised every frame. The command's material id is
// recomputed only when texture, program state, part or blend really change.

#include "kite/base/Ref.h"
#include "kite/base/Types.h"
#include "kite/math/AABB.h"
#include "kite/renderer/MeshCommand.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace kite {

class GLProgramState;
class MeshIndexData;
class MeshSkin;
class Texture2D;

class Mesh : public Ref
{
public:
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);

    void setTexture(Texture2D* texture);
    // From the texture cache; a path it cannot load leaves no texture.
    void setTexture(const std::string& texPath);
    Texture2D* getTexture() const { return _texture; }

    void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin; }

    void setMeshIndexData(MeshIndexData* indexdata);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData; }

    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }

    const std::string& getName() const { return _name; }
    MeshCommand& getMeshCommand() { return _meshCommand; }
    const AABB& getAABB() const { return _aabb; }

    void setIsTransparent(bool transparent) { _isTransparent = transparent; }
    bool isTransparent() const { return _isTransparent; }

    // Called when the visible flag changes (the sprite marks its box dirty).
    void setVisibleChanged(std::function<void()> callback) { _visibleChanged = std::move(callback); }

    // These need a mesh part.
    GLenum getPrimitiveType() const;
    ssize_t getIndexCount() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    GLuint getIndexBuffer() const;
    GLuint getVertexBuffer() const;

    // Recomputes the box from the part and the skin's root bone.
    void calculateAABB();

protected:
    Mesh();
    ~Mesh() override;

    // Sets the command's material once program state, part and texture are all there.
    void bindMeshCommand();

    Texture2D* _texture = nullptr;
    MeshSkin* _skin = nullptr;
    bool _visible = true;
    bool _isTransparent = false;
    std::string _name;
    MeshIndexData* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    MeshCommand _meshCommand;
    BlendFunc _blend;
    AABB _aabb;
    std::function<void()> _visibleChanged;
};

} // namespace kite
