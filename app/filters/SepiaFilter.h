#pragma once
// Opaque sepia tone, times the vertex colour.

#include "app/filters/Filter.h"

namespace kite::extension {

class SepiaFilter : public Filter
{
public:
    SepiaFilter();
    static SepiaFilter* create();
    static SepiaFilter* create(float ignored);
    void setParameter();
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
};

} // namespace kite::extension
