/*
 * Finds the force affector through the node's parent context and lets a property table read the
 * value and call the setter. A node that is not a property, or whose parent is not a force
 * affector, is refused before the table is consulted.
 */
#include "kite/particle3d/script/translators/affectors/FxBaseForceAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

FxBaseForceAffectorTranslator::FxBaseForceAffectorTranslator() {}

FxBaseForceAffectorTranslator::~FxBaseForceAffectorTranslator() {}

bool FxBaseForceAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* affector = parentContext<FxBaseForceAffector>(node);
    if (!property || !affector)
        return false;
    using Force = FxBaseForceAffector;
    // Slots 255 and 257 accept the same two words and must stay in step: the word of slot 259
    // gives FA_AVERAGE under either name.
    static const PropertyRow<Force> rows[] = {
        {254, &readPropertyVector3, &Force::setForceVector}, // force_vector
        {256, &readPropertyVector3, &Force::setForceVector}, // force_aff_vector
        wordRow<Force>(255, {{258, Force::FA_ADD}, {259, Force::FA_AVERAGE}}, &Force::setForceApplication), // force_application
        wordRow<Force>(257, {{258, Force::FA_ADD}, {259, Force::FA_AVERAGE}}, &Force::setForceApplication), // force_aff_application
    };
    return setFromPropertyTable(rows, compiler, property, affector);
}

bool FxBaseForceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
