/*
 * Reads the resize flag of an align affector, under a short or a prefixed keyword, and hands it to
 * the affector found through the node's parent; child sections are refused.
 */
#include "kite/particle3d/script/FxAlignAffectorTranslator.h"

#include "kite/particle3d/affectors/FxAlignAffector.h"

namespace kite {

FxAlignAffectorTranslator::FxAlignAffectorTranslator() {}

FxAlignAffectorTranslator::~FxAlignAffectorTranslator() {}

bool FxAlignAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* align = parentContext<FxAlignAffector>(node);
    if (!property || !align)
        return false;
    if (property->name == "resize" || property->name == "align_aff_resize") {
        bool resize = false;
        // When the value does not read, the setter is skipped and the affector keeps its flag.
        if (!readPropertyBool(compiler, property, &resize))
            return false;
        align->setResize(resize);
        return true;
    }
    return false;
}

bool FxAlignAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
