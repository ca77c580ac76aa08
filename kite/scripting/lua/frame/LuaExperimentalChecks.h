#pragma once
// The checks of the generated experimental bindings (experimental.bindings):
// a fast layer's tile coordinate inside the layer.

#include "kite/2d/tilemap/FastTMXLayer.h"

namespace kite {
namespace lua {

// Columns 0 to width - 1 and rows 0 to height - 1 of the layer.
inline bool fastTmxLayerHasTile(const experimental::TMXLayer* layer, const Vec2& tileCoordinate)
{
    const Size& size = layer->getLayerSize();
    return tileCoordinate.x >= 0.0f && tileCoordinate.y >= 0.0f && tileCoordinate.x < size.width
        && tileCoordinate.y < size.height;
}

inline bool fastTmxLayerHasTile(const experimental::TMXLayer* layer, unsigned int, const Vec2& tileCoordinate)
{
    return fastTmxLayerHasTile(layer, tileCoordinate);
}

inline bool fastTmxLayerHasTile(const experimental::TMXLayer* layer, unsigned int, const Vec2& tileCoordinate,
                                TMXTileFlags_)
{
    return fastTmxLayerHasTile(layer, tileCoordinate);
}

} // namespace lua
} // namespace kite
