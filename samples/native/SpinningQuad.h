#pragma once
// A coloured square that turns a little every frame: a node drawing one quad
// command with a 1 x 1 white texture, tinted by its vertex colour.

#include "kite/2d/Node.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/QuadCommand.h"

namespace kite {
class Texture2D;
}

namespace sample {

class SpinningQuad : public kite::Node
{
public:
    // A square of `side` points in `color`, turning `degreesPerSecond`.
    static SpinningQuad* create(float side, const kite::Color4B& color, float degreesPerSecond);

    void update(float delta) override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    void onEnter() override;
    void onExit() override;

private:
    SpinningQuad() = default;
    ~SpinningQuad() override;
    bool init(float side, const kite::Color4B& color, float degreesPerSecond);

    kite::V3F_C4B_T2F_Quad _quad;
    kite::QuadCommand _command;
    kite::Texture2D* _texture = nullptr;
    float _degreesPerSecond = 0;
};

} // namespace sample
