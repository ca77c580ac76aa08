#pragma once
// Keeps, for every model path loaded (the text exactly as given to
// Sprite3D::create), its vertex data, the first sprite's program state per
// mesh and the node and material records, so later sprites of that path
// are built without reading the file. Entries live until the process ends.

#include "kite/base/Vector.h"

#include <string>
#include <unordered_map>

namespace kite {

class GLProgramState;
struct MaterialDatas;
class MeshVertexData;
class NodeDatas;

class Sprite3DCache
{
public:
    struct Sprite3DData
    {
        Vector<MeshVertexData*> meshVertexDatas;
        Vector<GLProgramState*> glProgramStates;
        NodeDatas* nodedatas = nullptr;
        MaterialDatas* materialdatas = nullptr;

        Sprite3DData() = default;
        Sprite3DData(const Sprite3DData&) = delete;
        Sprite3DData& operator=(const Sprite3DData&) = delete;
        ~Sprite3DData();
    };

    static Sprite3DCache* getInstance();

    // The entry of that path, or null.
    Sprite3DData* getSpriteData(const std::string& key) const;
    // Takes the data; false (the data untouched) when the path is already there.
    bool addSprite3DData(const std::string& key, Sprite3DData* data);

private:
    Sprite3DCache() = default;
    ~Sprite3DCache();

    std::unordered_map<std::string, Sprite3DData*> _spriteDatas;
};

} // namespace kite
