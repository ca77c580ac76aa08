/*
 * Ties geometry, skin, texture, shader state and blending together and keeps the draw command in
 * step with them. The mesh holds a reference to each shared object until it is replaced or the
 * mesh is destroyed. Setters that affect the material end in bindMeshCommand, and those that
 * affect the bounds end in calculateAABB.
 */
#include "kite/3d/Mesh.h"

#include "kite/3d/Bone3D.h"
#include "kite/3d/MeshSkin.h"
#include "kite/3d/MeshVertexData.h"
#include "kite/base/Macros.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/RendererContext.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <new>

namespace kite {

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin)
{
    auto* mesh = new (std::nothrow) Mesh();
    if (!mesh)
        return nullptr;
    mesh->bindMeshCommand();
    mesh->_name = name;
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    mesh->autorelease();
    return mesh;
}

Mesh::Mesh()
    : _blend {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
{
}

Mesh::~Mesh()
{
    KT_SAFE_RELEASE(_texture);
    KT_SAFE_RELEASE(_skin);
    KT_SAFE_RELEASE(_meshIndexData);
    KT_SAFE_RELEASE(_glProgramState);
}

void Mesh::setTexture(Texture2D* texture)
{
    if (texture == _texture)
        return;
    // Retain comes before release, in case the old object holds the last reference to the new one.
    // The other setters keep the same order.
    KT_SAFE_RETAIN(texture);
    KT_SAFE_RELEASE(_texture);
    _texture = texture;
    bindMeshCommand();
}

void Mesh::setTexture(const std::string& texPath)
{
    RendererContext* context = RendererContext::current();
    TextureCache* cache = context ? context->getTextureCache() : nullptr;
    // Without a current context or cache this clears the texture.
    setTexture(cache ? cache->addImage(texPath) : nullptr);
}

void Mesh::setVisible(bool visible)
{
    if (_visible == visible)
        return;
    // Stored before the callback runs, so the callback already sees the new value.
    _visible = visible;
    if (_visibleChanged)
        _visibleChanged();
}

void Mesh::setSkin(MeshSkin* skin)
{
    if (skin == _skin)
        return;
    KT_SAFE_RETAIN(skin);
    KT_SAFE_RELEASE(_skin);
    _skin = skin;
    calculateAABB();
}

void Mesh::setMeshIndexData(MeshIndexData* indexdata)
{
    if (indexdata == _meshIndexData)
        return;
    KT_SAFE_RETAIN(indexdata);
    KT_SAFE_RELEASE(_meshIndexData);
    _meshIndexData = indexdata;
    calculateAABB();
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
        return;
    KT_SAFE_RETAIN(glProgramState);
    KT_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
    bindMeshCommand();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc)
{
    if (_blend.src == blendFunc.src && _blend.dst == blendFunc.dst)
        return;
    _blend = blendFunc;
    bindMeshCommand();
}

// This and the three buffer getters below need index data to be set; they do not check for null.
GLenum Mesh::getPrimitiveType() const
{
    return _meshIndexData->getPrimitiveType();
}

ssize_t Mesh::getIndexCount() const
{
    return _meshIndexData->getIndexBuffer()->getIndexNumber();
}

GLuint Mesh::getIndexBuffer() const
{
    return _meshIndexData->getIndexBuffer()->getVBO();
}

GLuint Mesh::getVertexBuffer() const
{
    return _meshIndexData->getVertexBuffer()->getVBO();
}

void Mesh::calculateAABB()
{
    if (!_meshIndexData)
        return;
    // Starts again from the untransformed box, so repeated calls do not accumulate transforms.
    _aabb = _meshIndexData->getAABB();
    if (!_skin)
        return;
    if (Bone3D* root = _skin->getRootBone()) {
        // The inverse bind pose undoes the root bone's rest placement before its world matrix
        // applies the pose at the time of this call.
        Mat4 transform = root->getWorldMat() * _skin->getInvBindPose(root);
        _aabb.transform(transform);
    }
}

void Mesh::bindMeshCommand()
{
    // The material ID needs all three, so the setters may run in any order: the last one to supply
    // a missing part completes the command.
    if (!_glProgramState || !_meshIndexData || !_texture)
        return;
    _meshCommand.genMaterialID(_texture->getName(), _glProgramState, getVertexBuffer(), getIndexBuffer(), _blend);
    _meshCommand.setCullFaceEnabled(true);
    _meshCommand.setDepthTestEnabled(true);
}

} // namespace kite
