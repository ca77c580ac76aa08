#pragma once
// Draws every particle of a technique as a ribbon following its path. On
// prepare it makes the trail with one chain a particle of the quota, and a
// node and a visual data for each; a particle takes a visual data the first
// time it is drawn and gives its chain back when it expires.

#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxListener.h"
#include "kite/particle3d/core/FxRender.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <string>
#include <vector>

namespace kite {

class FxRibbonTrail;
class FxRibbonTrailVisualData;
class Node;

// What a script sets on a ribbon trail render, copied whole to its copies.
struct FxRibbonTrailRenderAttributes
{
    bool _useVertexColours = true;
    size_t _maxChainElements = 10;
    float _trailLength = 400.f;
    float _trailWidth = 5.f;
    bool _randomInitialColour = true;
    Vec4 _initialColour;
    Vec4 _colourChange;
};

class FxRibbonTrailRender : public FxRender, public FxListener, protected FxRibbonTrailRenderAttributes
{
public:
    static const Vec4 DEFAULT_INITIAL_COLOUR;
    static const Vec4 DEFAULT_COLOUR_CHANGE;

    static FxRibbonTrailRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    void notifyRescaled(const Vec3& scale) override;
    void prepare() override;
    void unPrepare() override;
    void updateRender(FxParticle3D* particle, float deltaTime, bool firstParticle) override;
    FxRender* clone() override;
    void copyAttributesTo(FxRender* render) override;
    void particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle) override;
    void particleExpired(FxSystemContext* particleSystem, FxParticle3D* particle) override;

    void setUseVertexColors(bool useVertexColours) { _useVertexColours = useVertexColours; }
    void setMaxChainElements(size_t maxChainElements) { _maxChainElements = maxChainElements; }
    void setTrailLength(float trailLength);
    void setTrailWidth(float trailWidth);
    void setRandomInitialColor(bool randomInitialColour) { _randomInitialColour = randomInitialColour; }
    void setInitialColor(const Vec4& colour) { _initialColour = colour; }
    void setColorChange(const Vec4& colourChange) { _colourChange = colourChange; }
    float getTrailLength() const { return _trailLength; }
    float getTrailWidth() const { return _trailWidth; }
    // Null until prepared under a parent node.
    FxRibbonTrail* getTrail() const { return _trail; }
    size_t getFreeVisualDataCount() const { return _visualDataPool.size(); }
    bool isUseVertexColors() const { return _useVertexColours; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    bool isRandomInitialColor() const { return _randomInitialColour; }
    const Vec4& getInitialColor() const { return _initialColour; }
    const Vec4& getColorChange() const { return _colourChange; }
    const std::string& getTextureFile() const { return _texFile; }

protected:
    explicit FxRibbonTrailRender(const std::string& texFile);
    ~FxRibbonTrailRender() override;

    void destroyAll();
    void updateParticles(const ParticlePool& pool);
    // Particles forget the visual data about to be deleted.
    void forgetVisualData(const ParticlePool& pool);

    std::vector<FxRibbonTrailVisualData*> _allVisualData;
    std::vector<FxRibbonTrailVisualData*> _visualDataPool;
    size_t _quota;
    FxRibbonTrail* _trail;
    std::string _ribbonTrailName;
    bool _lengthSet;
    bool _widthSet;
    // Holds the tracked nodes; a child of the system's parent.
    Node* _childNode;
    std::string _texFile;
    // Registered as the system's listener.
    bool _listening;
};

} // namespace kite
