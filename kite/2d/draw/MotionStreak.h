#pragma once
// A fading textured ribbon along the recent path of a point. The owner sets
// the streak's position every frame; the streak keeps that position for
// itself (the node stays at the origin), samples it once a frame in update(),
// keeps a bounded list of path points whose opacity falls linearly to zero
// over the fade time, and draws them as one triangle strip of the stroke
// width. A fade time of 0 or less (or not a number) keeps no points: the
// streak draws nothing. Main thread only.

#include <string>

#include "kite/2d/Node.h"
#include "kite/2d/sprite/TextureProtocol.h"
#include "kite/base/Types.h"
#include "kite/base/VertexTypes.h"
#include "kite/renderer/CustomCommand.h"

namespace kite {

class Texture2D;

class MotionStreak : public Node, public TextureProtocol
{
public:
    // Autoreleased streaks; null only when allocation fails. `minSeg` -1
    // means stroke / 5.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    ~MotionStreak() override;

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Sets the node colour and the colour of every point, keeping their alpha.
    void tintWithColor(const Color3B& color);
    // Forgets every point.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }

    // Points alive now and at most.
    unsigned int getNumberOfPoints() const { return _nuPoints; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    // The squared minimum distance between recorded points.
    float getMinSegment() const { return _minSeg; }
    // Vertex colours, four bytes per vertex, two vertices per point.
    const uint8_t* getColorPointer() const { return _colorPointer; }
    const Vec2* getVertices() const { return _vertices; }

    // The tracked point: these store into it, not into the node.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override;
    void setPositionY(float y) override;
    float getPositionY() const override;
    Vec3 getPosition3D() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void onDraw(const Mat4& transform, uint32_t flags);
    void update(float delta) override;

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The streak has no opacity of its own: each point fades by its age.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

protected:
    MotionStreak();

private:
    MotionStreak(const MotionStreak&) = delete;
    MotionStreak& operator=(const MotionStreak&) = delete;

    void freeArrays();

    bool _fastMode;
    bool _startingPositionInitialized;
    Texture2D* _texture;
    BlendFunc _blendFunc;
    Vec2 _positionR;
    float _stroke;
    float _fadeDelta;
    float _minSeg;
    unsigned int _maxPoints;
    unsigned int _nuPoints;
    unsigned int _previousNuPoints;
    Vec2* _pointVertexes;
    float* _pointState;
    Vec2* _vertices;
    uint8_t* _colorPointer;
    Tex2F* _texCoords;
    CustomCommand _customCommand;
};

} // namespace kite
