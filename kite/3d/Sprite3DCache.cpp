/*
 * Maps each model key to one heap-allocated entry, which the map owns once accepted and which in
 * turn owns its node and material records.
 */
#include "kite/3d/Sprite3DCache.h"

#include "kite/3d/Bundle3DData.h"
#include "kite/3d/MeshVertexData.h"
#include "kite/renderer/GLProgramState.h"

namespace kite {

Sprite3DCache::Sprite3DData::~Sprite3DData()
{
    meshVertexDatas.clear();
    glProgramStates.clear();
    delete nodedatas;
    delete materialdatas;
}

Sprite3DCache* Sprite3DCache::getInstance()
{
    static Sprite3DCache* s_sprite3DCache = new Sprite3DCache();
    return s_sprite3DCache;
}

Sprite3DCache::~Sprite3DCache()
{
    for (auto& entry : _spriteDatas)
        delete entry.second;
}

Sprite3DCache::Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const
{
    auto found = _spriteDatas.find(key);
    return found == _spriteDatas.end() ? nullptr : found->second;
}

bool Sprite3DCache::addSprite3DData(const std::string& key, Sprite3DData* data)
{
    // Tested before inserting, so the first entry stays. A refused one remains the caller's to
    // delete, as Sprite3D::initWithFile does.
    if (_spriteDatas.count(key))
        return false;
    _spriteDatas[key] = data;
    return true;
}

} // namespace kite
