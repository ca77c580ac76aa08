#pragma once
// Removes a white haze that grows or shrinks along the texture's y.

#include "app/filters/Filter.h"

namespace kite::extension {

class HazeFilter : public Filter
{
public:
    HazeFilter();
    static HazeFilter* create();
    static HazeFilter* create(float hazeDistance, float slope);
    void setParameter(float hazeDistance, float slope);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getHazeDistance() const { return hazeDistance; }
    float getSlope() const { return slope; }

protected:
    float hazeDistance, slope;
};

} // namespace kite::extension
