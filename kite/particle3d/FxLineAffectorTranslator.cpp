/*
 * Turns script properties of a line affector into calls to its setters. Each property has a short
 * name and one prefixed with line_aff_, both handled alike. True means that the value was read and
 * set.
 */
#include "kite/particle3d/FxLineAffectorTranslator.h"

#include "kite/math/Vec3.h"

// The line affector joins the build with its class.
#if __has_include("kite/particle3d/FxLineAffector.h")
#include "kite/particle3d/FxLineAffector.h"
// Defined only when the class's header is found at build time; otherwise translateChildProperty
// returns false for every node.
#define KITE_FX_LINE_AFFECTOR 1
#endif

namespace kite {

FxLineAffectorTranslator::FxLineAffectorTranslator() {}

FxLineAffectorTranslator::~FxLineAffectorTranslator() {}

bool FxLineAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
#ifdef KITE_FX_LINE_AFFECTOR
    FxPropertyAbstractNode* property = asProperty(node);
    auto* line = parentContext<FxLineAffector>(node);
    // Both are needed: the property supplies the name and value, the affector receives them.
    if (!property || !line)
        return false;
    const std::string& name = property->name;
    float value = 0.f;
    if (name == "max_deviation" || name == "line_aff_max_deviation") {
        // A failed read returns before the setter, so the affector keeps its earlier value.
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setMaxDeviation(value);
        return true;
    }
    if (name == "time_step" || name == "line_aff_time_step") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setTimeStep(value);
        return true;
    }
    if (name == "end" || name == "line_aff_end") {
        Vec3 end;
        if (!readPropertyVector3(compiler, property, &end))
            return false;
        line->setEnd(end);
        return true;
    }
    if (name == "drift" || name == "line_aff_drift") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        line->setDrift(value);
        return true;
    }
#else
    (void)compiler;
    (void)node;
#endif
    // Unknown names end here, with the same result as a failed read.
    return false;
}

bool FxLineAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
