/*
 * Stores polygon meshes in a map from resolved file path to a list of records, one per rectangle.
 * Adding, finding and removing all build the key with keyOf and then scan the list comparing
 * rectangles. The map holds plain pointers, so the cache's hold on a record is one reference,
 * ended by release on removal. A record owns its two arrays and replaces them in setTriangles.
 */
#include "kite/2d/sprite/SpritePolygonCache.h"

#include "kite/platform/FileUtils.h"

#include <algorithm>
#include <new>

namespace kite {

SpritePolygonCache* SpritePolygonCache::s_spritePolygonCache = nullptr;

_SpritePolygonInfo::~_SpritePolygonInfo()
{
    delete[] _triangles.verts;
    delete[] _triangles.indices;
}

// A null array counts as length zero, as does a negative count, so the record never pairs a count
// with a missing array.
bool _SpritePolygonInfo::setTriangles(const TrianglesCommand::Triangles& triangles)
{
    const ssize_t vertCount = triangles.verts ? std::max<ssize_t>(triangles.vertCount, 0) : 0;
    const ssize_t indexCount = triangles.indices ? std::max<ssize_t>(triangles.indexCount, 0) : 0;
    auto* verts = vertCount ? new (std::nothrow) V3F_C4B_T2F[vertCount] : nullptr;
    auto* indices = indexCount ? new (std::nothrow) unsigned short[indexCount] : nullptr;
    // Either allocation may have failed alone; delete[] on the null one does nothing, and the old
    // mesh is still untouched here.
    if ((vertCount && !verts) || (indexCount && !indices)) {
        delete[] verts;
        delete[] indices;
        return false;
    }
    std::copy(triangles.verts, triangles.verts + vertCount, verts);
    std::copy(triangles.indices, triangles.indices + indexCount, indices);
    // The old arrays go only after the copying, so the source may be this record's own mesh.
    delete[] _triangles.verts;
    delete[] _triangles.indices;
    _triangles.verts = verts;
    _triangles.indices = indices;
    _triangles.vertCount = vertCount;
    _triangles.indexCount = indexCount;
    return true;
}

SpritePolygonCache* SpritePolygonCache::getInstance()
{
    if (!s_spritePolygonCache)
        s_spritePolygonCache = new (std::nothrow) SpritePolygonCache();
    return s_spritePolygonCache;
}

void SpritePolygonCache::destroyInstance()
{
    delete s_spritePolygonCache;
    s_spritePolygonCache = nullptr;
}

SpritePolygonCache::~SpritePolygonCache()
{
    removeAllSpritePolygonCache();
}

std::string SpritePolygonCache::keyOf(const std::string& file)
{
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    return path.empty() ? file : path;
}

_SpritePolygonInfo* SpritePolygonCache::addSpritePolygonCache(const std::string& file, const Rect& rect,
                                                              const TrianglesCommand::Triangles& triangles)
{
    // The subscript creates an empty list for a new key, which lookups treat like an unknown file.
    std::vector<_SpritePolygonInfo*>& records = _spritePolygonCacheMap[keyOf(file)];
    for (_SpritePolygonInfo* info : records) {
        if (info->_rect.equals(rect))
            return info->setTriangles(triangles) ? info : nullptr;
    }
    auto* info = new (std::nothrow) _SpritePolygonInfo();
    if (!info)
        return nullptr;
    info->_rect = rect;
    if (!info->setTriangles(triangles)) {
        info->release();
        return nullptr;
    }
    // No retain here: the reference that came with new becomes the cache's own, and the later
    // release matches it.
    records.push_back(info);
    return info;
}

_SpritePolygonInfo* SpritePolygonCache::getSpritePolygonCache(const std::string& file, const Rect& rect) const
{
    auto it = _spritePolygonCacheMap.find(keyOf(file));
    if (it == _spritePolygonCacheMap.end())
        return nullptr;
    for (_SpritePolygonInfo* info : it->second) {
        if (info->_rect.equals(rect))
            return info;
    }
    return nullptr;
}

bool SpritePolygonCache::isSpritePolygonCachExist(const std::string& file, const Rect& rect) const
{
    return getSpritePolygonCache(file, rect) != nullptr;
}

void SpritePolygonCache::removeSpritePolygonCache(const std::string& file, const Rect* rect)
{
    if (!rect)
        return;
    auto it = _spritePolygonCacheMap.find(keyOf(file));
    if (it == _spritePolygonCacheMap.end())
        return;
    std::vector<_SpritePolygonInfo*>& records = it->second;
    for (auto record = records.begin(); record != records.end(); ++record) {
        if ((*record)->_rect.equals(*rect)) {
            // The pointer is saved first because erase invalidates the iterator; for the same
            // reason the loop stops right after.
            _SpritePolygonInfo* info = *record;
            records.erase(record);
            info->release();
            break;
        }
    }
    // The last record of a file takes its map entry with it, so no empty list is left behind by
    // removal.
    if (records.empty())
        _spritePolygonCacheMap.erase(it);
}

void SpritePolygonCache::removeAllSpritePolygonCache()
{
    // Emptied before the records go, so that nothing reached from a record's
    // destruction sees a half-cleared map.
    auto map = std::move(_spritePolygonCacheMap);
    // A moved-from map is valid but its content is unspecified, so it is cleared explicitly.
    _spritePolygonCacheMap.clear();
    for (auto& entry : map) {
        for (_SpritePolygonInfo* info : entry.second)
            info->release();
    }
}

void SpritePolygonCache::printInfo(const _SpritePolygonInfo& info)
{
    (void)info;
}

} // namespace kite
