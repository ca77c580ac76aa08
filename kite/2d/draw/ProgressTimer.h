#pragma once
// Shows the part of a sprite's image that a percentage selects: a radial
// sweep around the midpoint (clockwise from 12 o'clock, or counter-clockwise
// reversed), or a bar growing from the midpoint along the axes whose change
// rate is 1. The geometry is rebuilt from the sprite's quad when the
// percentage changes, and drawn by one custom command. Main thread only.

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/CustomCommand.h"

namespace kite {

class Sprite;

class ProgressTimer : public Node
{
public:
    enum class Type
    {
        RADIAL,
        BAR,
    };

    // An autoreleased timer over `sprite`; null on failure.
    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sprite);

    // Clamped to 0 .. 100; a new value rebuilds the geometry.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }

    // The changes below drop the geometry: nothing is drawn until the
    // percentage changes again.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }
    void setType(Type type);
    Type getType() const { return _type; }
    void setReverseProgress(bool reverse);
    void setReverseDirection(bool value);
    bool isReverseDirection() const { return _reverseDirection; }

    // Clamped to 0 .. 1 per axis; used from the next rebuild on.
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return _midpoint; }
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    Vec2 getBarChangeRate() const { return _barChangeRate; }

    // The sprite's colour and opacity; without a sprite, setting does
    // nothing and getting gives the node's own values.
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

    void setAnchorPoint(const Vec2& anchorPoint) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void onDraw(const Mat4& transform, uint32_t flags);

    // The built geometry (null before the first rebuild).
    int getVertexCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

protected:
    ProgressTimer();

    void updateColor() override;

private:
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;

    void updateProgress();
    void updateRadial();
    void updateBar();
    void dropVertexData();
    // Corner `index` (0 .. 3) of the unit square in sweep order.
    Vec2 boundaryTexCoord(int index) const;
    Tex2F textureCoordFromAlphaPoint(const Vec2& alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    void setVertex(int index, const Vec2& alpha);

    Type _type;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage;
    Sprite* _sprite;
    int _vertexDataCount;
    V2F_C4B_T2F* _vertexData;
    CustomCommand _customCommand;
    bool _reverseDirection;
};

} // namespace kite
