/*
 * Applies one script property to the align affector that FxAffectorTranslator::translate stored as
 * the section's context. The table is built on first use and holds no affector, so one copy serves
 * all sections.
 */
#include "kite/particle3d/script/translators/affectors/FxAlignAffectorTranslator.h"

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
    // Both names end in setResize, so if a section gives both, the one translated last makes the
    // final call.
    static const PropertyRow<FxAlignAffector> rows[] = {
        {231, &readPropertyBool, &FxAlignAffector::setResize}, // resize
        {230, &readPropertyBool, &FxAlignAffector::setResize}, // align_aff_resize
    };
    return setFromPropertyTable(rows, compiler, property, align);
}

bool FxAlignAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
