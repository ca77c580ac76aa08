#pragma once
// kite::SpritePolygonCache: the meshes of polygon sprites, by image file and
// rectangle, shared by every polygon sprite made for the same pair. Files are
// keyed by their full path (the name as given when it resolves to nothing),
// for adding, looking up and removing alike. Main thread only.

#include "kite/base/Ref.h"
#include "kite/math/Geometry.h"
#include "kite/renderer/TrianglesCommand.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

// One mesh: the key rectangle (Rect::ZERO for the whole image) and the
// vertices and indices, owned by the record. Counted: the cache holds each
// record it lists and every polygon sprite holds the record it draws, so a
// record removed from the cache lives on until its last sprite is gone.
class _SpritePolygonInfo : public Ref
{
public:
    _SpritePolygonInfo() = default;
    ~_SpritePolygonInfo() override;

    // Replaces the mesh by copies of the given arrays; false, leaving the
    // mesh as it was, when the copies cannot be allocated.
    bool setTriangles(const TrianglesCommand::Triangles& triangles);

    Rect _rect;
    TrianglesCommand::Triangles _triangles;

private:
    _SpritePolygonInfo(const _SpritePolygonInfo&) = delete;
    _SpritePolygonInfo& operator=(const _SpritePolygonInfo&) = delete;
};

class SpritePolygonCache : public Ref
{
public:
    static SpritePolygonCache* getInstance();
    // Drops the cache and its hold on the records; records still drawn by
    // polygon sprites stay with them.
    static void destroyInstance();

    ~SpritePolygonCache() override;

    // The record of (file, rect) with copies of the triangles: an existing
    // record takes the new mesh in place (every sprite sharing it draws the
    // new one), otherwise a new record is appended. Null when the copies
    // cannot be allocated. The cache holds the record; the caller does not.
    _SpritePolygonInfo* addSpritePolygonCache(const std::string& file, const Rect& rect,
                                              const TrianglesCommand::Triangles& triangles);
    // The record of (file, rect), or null.
    _SpritePolygonInfo* getSpritePolygonCache(const std::string& file, const Rect& rect) const;
    bool isSpritePolygonCachExist(const std::string& file, const Rect& rect) const;
    // Takes the record of (file, rect) out of the cache; nothing for a null
    // rect or an unknown pair.
    void removeSpritePolygonCache(const std::string& file, const Rect* rect);
    void removeAllSpritePolygonCache();

    // Writes nothing.
    static void printInfo(const _SpritePolygonInfo& info);

protected:
    SpritePolygonCache() = default;

private:
    // The one key form of a file name.
    static std::string keyOf(const std::string& file);

    std::unordered_map<std::string, std::vector<_SpritePolygonInfo*>> _spritePolygonCacheMap;

    static SpritePolygonCache* s_spritePolygonCache;
};

} // namespace kite
