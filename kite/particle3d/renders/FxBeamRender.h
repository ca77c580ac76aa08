#pragma once
// The script render "Beam": for every live visual particle a jittering beam
// from the system's position to the particle, a smooth curve through a few
// intermediate points that are pushed sideways at random every update
// interval and jump or drift to their new places. Each beam is one chain of
// a billboard chain made at prepare, one chain a particle of the quota (as
// many as 16-bit indices reach); a particle borrows a visual data naming its
// chain when it is emitted and gives it back when it expires. The chain
// draws the strips itself, with no face culled.

#include "kite/particle3d/renders/FxBillboardChain.h"
#include "kite/particle3d/core/FxListener.h"
#include "kite/particle3d/renders/FxParticleMeshDraw.h"
#include "kite/particle3d/core/FxRender.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kite {

class FxParticle3DBeamVisualData;

// What a script sets on a beam render, copied whole to its copies.
struct FxBeamRenderAttributes
{
    bool _useVertexColours = false;
    size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.f;
    size_t _numberOfSegments = 2;
    bool _jump = false;
    FxBillboardChain::TexCoordDirection _texCoordDirection = FxBillboardChain::TCD_V;
};

class FxBeamRender : public FxRender, public FxListener, protected FxBeamRenderAttributes
{
public:
    // A new autoreleased render, or null.
    static FxBeamRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) override;
    void prepare() override;
    void unPrepare() override;
    void updateRender(FxParticle3D* particle, float timeElapsed, bool firstParticle) override;
    FxRender* clone() override;
    void copyAttributesTo(FxRender* render) override;
    void setDepthTest(bool isDepthTest) override;
    void setDepthWrite(bool isDepthWrite) override;
    void particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle) override;
    void particleExpired(FxSystemContext* particleSystem, FxParticle3D* particle) override;

    // Lays every live particle's beam into its chain and builds the strips
    // facing an eye at that world position; no GL is used.
    void buildBeams(ParticleSystemContext* system, const Vec3& eye);

    void setUpdateInterval(float interval) { _updateInterval = interval; }
    float getUpdateInterval() const { return _updateInterval; }
    void setDeviation(float deviation) { _deviation = deviation; }
    float getDeviation() const { return _deviation; }
    // At most FxParticle3DBeamVisualData::MAX_SEGMENTS; more are clamped
    // (with a log line).
    void setNumberOfSegments(size_t segments);
    size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    bool isJump() const { return _jump; }
    void setTexCoordDirection(FxBillboardChain::TexCoordDirection direction) { _texCoordDirection = direction; }
    FxBillboardChain::TexCoordDirection getTexCoordDirection() const { return _texCoordDirection; }
    // Takes effect at the next prepare.
    void setMaxChainElements(size_t maxChainElements) { _maxChainElements = maxChainElements; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    // Texture coordinates are used exactly when vertex colours are not.
    void setUseVertexColours(bool useVertexColours);
    bool isUseVertexColours() const { return _useVertexColours; }

    const std::string& getTextureFile() const { return _texFile; }
    // Null until prepared.
    FxBillboardChain* getBillboardChain() const { return _billboardChain.get(); }
    const std::vector<FxParticle3DBeamVisualData*>& getAllVisualData() const { return _allVisualData; }
    size_t getFreeVisualDataCount() const { return _freeVisualData.size(); }
    // Chains one billboard chain can draw at this many elements each.
    static size_t maxChainsFor(size_t maxChainElements);

protected:
    explicit FxBeamRender(const std::string& texFile);
    ~FxBeamRender() override;

    void destroyAll();
    // Particles forget the visual data about to be deleted.
    void forgetVisualData(const ParticlePool& pool) const;
    // The particle's visual data when it is one of this render's.
    FxParticle3DBeamVisualData* beamData(FxParticle3D* particle) const;

    std::string _texFile;
    std::unique_ptr<FxBillboardChain> _billboardChain;
    std::vector<FxParticle3DBeamVisualData*> _allVisualData;
    std::vector<FxParticle3DBeamVisualData*> _freeVisualData;
    size_t _quota;
    bool _listening;
};

} // namespace kite
