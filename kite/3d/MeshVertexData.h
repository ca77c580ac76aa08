#pragma once
// The GPU side of a model's mesh records: a MeshVertexData owns one vertex
// buffer with its layout and the parts cut from it; each part
// (MeshIndexData) owns a 16-bit index buffer, an id and a model-space box.
// Parts point back at their vertex data without retaining it, so the vertex
// data must outlive every mesh that draws one of its parts.

#include "kite/3d/Bundle3DData.h"
#include "kite/base/Ref.h"
#include "kite/base/Vector.h"
#include "kite/math/AABB.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace kite {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;
class VertexData;

class MeshIndexData : public Ref
{
public:
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                 const AABB& aabb);

    const std::string& getId() const { return _id; }
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    VertexBuffer* getVertexBuffer() const;
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    GLenum getPrimitiveType() const { return _primitiveType; }

protected:
    MeshIndexData() = default;
    ~MeshIndexData() override;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    AABB _aabb;
    std::string _id;
    GLenum _primitiveType = GL_TRIANGLES;
};

class MeshVertexData : public Ref
{
public:
    // Null, with a log line, for records without vertices or without a
    // layout. Index lists that are empty make no part (logged).
    static MeshVertexData* create(const MeshData& meshdata);

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexData* getVertexData() const { return _vertexData; }
    const std::vector<MeshVertexAttrib>& getAttributes() const { return _attribs; }
    long getMeshIndexDataCount() const { return _indexs.size(); }
    MeshIndexData* getMeshIndexDataByIndex(int index) const { return _indexs.at(index); }
    // The first part with that id, or null.
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    bool hasVertexAttrib(int attrib) const;

protected:
    MeshVertexData() = default;
    ~MeshVertexData() override;

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexs;
    std::vector<MeshVertexAttrib> _attribs;
};

} // namespace kite
