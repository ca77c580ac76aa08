/*
 * Turns one mesh record into GPU buffers: a single vertex buffer with its attribute layout, and an
 * index buffer with a box for each part that has indices. create checks the record, makes the
 * buffers, describes the layout, uploads the vertices and then cuts the parts, which share that
 * one vertex buffer. A part reaches the vertex buffer through its back pointer, so its
 * getVertexBuffer depends on the vertex data still being alive.
 */
#include "kite/3d/MeshVertexData.h"

#include "kite/3d/Bundle3D.h"
#include "kite/base/Log.h"
#include "kite/base/Macros.h"
#include "kite/renderer/VertexIndexData.h"
#include "kite/renderer/ktVertexIndexBuffer.h"

#include <new>

namespace kite {

// ---- MeshIndexData ---------------------------------------------------------------------------

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                     const AABB& aabb)
{
    auto* part = new (std::nothrow) MeshIndexData();
    if (!part)
        return nullptr;
    part->_id = id;
    // Not retained, because the vertex data owns its parts and a counted pointer back would keep
    // both alive for good.
    part->_vertexData = vertexData;
    part->_indexBuffer = indexbuffer;
    KT_SAFE_RETAIN(indexbuffer);
    part->_aabb = aabb;
    part->autorelease();
    return part;
}

MeshIndexData::~MeshIndexData()
{
    KT_SAFE_RELEASE(_indexBuffer);
}

VertexBuffer* MeshIndexData::getVertexBuffer() const
{
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

// ---- MeshVertexData --------------------------------------------------------------------------

MeshVertexData* MeshVertexData::create(const MeshData& meshdata)
{
    const int perVertexSize = meshdata.getPerVertexSize();
    const size_t vertexCount = meshdata.getVertexCount();
    if (perVertexSize <= 0 || vertexCount == 0) {
        log("MeshVertexData: a mesh without %s is skipped", perVertexSize <= 0 ? "attributes" : "vertices");
        return nullptr;
    }

    VertexBuffer* vertexBuffer = VertexBuffer::create(perVertexSize, static_cast<int>(vertexCount));
    VertexData* vertexData = VertexData::create();
    if (!vertexBuffer || !vertexData) {
        log("MeshVertexData: no vertex buffer for %zu vertices of %d bytes", vertexCount, perVertexSize);
        return nullptr;
    }

    auto* data = new (std::nothrow) MeshVertexData();
    if (!data)
        return nullptr;
    data->_vertexBuffer = vertexBuffer;
    data->_vertexData = vertexData;
    vertexBuffer->retain();
    vertexData->retain();

    int offset = 0;
    // The offset also grows for an attribute with a negative semantic, since its bytes still lie
    // in each vertex: sizes 12, 8 and 12 with a negative semantic in the middle put the streams at
    // 0 and 20.
    for (const MeshVertexAttrib& attrib : meshdata.attributes) {
        if (attrib.semantic >= 0)
            vertexData->setStream(vertexBuffer,
                                  VertexStreamAttribute(offset, attrib.semantic, attrib.type, attrib.size));
        offset += attrib.byteSize;
    }
    data->_attribs = meshdata.attributes;
    vertexBuffer->updateVertices(meshdata.vertices.data(), static_cast<int>(vertexCount), 0);

    // The record's boxes are matched to parts by position, so they are used only when the counts
    // agree; otherwise each box is computed from the vertices the part's indices name.
    const bool boxPerPart = meshdata.partBoxes.size() == meshdata.partIndices.size();
    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const std::vector<uint16_t>& indices = meshdata.partIndices[i];
        const std::string id = i < meshdata.partIds.size() ? meshdata.partIds[i] : std::string();
        IndexBuffer* indexBuffer = indices.empty()
            ? nullptr
            : IndexBuffer::create(IndexBuffer::IndexType::Index16, static_cast<int>(indices.size()));
        // A skipped list leaves no gap: with lists 0, 1 and 2 and an empty list 1, list 2 becomes
        // part 1, so part indexes can differ from the record's.
        if (!indexBuffer) {
            log("MeshVertexData: mesh part \"%s\" has no indices and is skipped", escapeForLog(id).c_str());
            continue;
        }
        indexBuffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        const AABB box = boxPerPart ? meshdata.partBoxes[i]
                                    : Bundle3D::calculateAABB(meshdata.vertices, perVertexSize, indices);
        data->_indexs.pushBack(MeshIndexData::create(id, data, indexBuffer, box));
    }

    data->autorelease();
    return data;
}

MeshVertexData::~MeshVertexData()
{
    KT_SAFE_RELEASE(_vertexData);
    KT_SAFE_RELEASE(_vertexBuffer);
    _indexs.clear();
}

MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const
{
    for (MeshIndexData* part : _indexs) {
        if (part->getId() == id)
            return part;
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const
{
    for (const MeshVertexAttrib& each : _attribs) {
        if (each.semantic == attrib)
            return true;
    }
    return false;
}

} // namespace kite
