#include "kite/ui/UIHelper.h"

#include "kite/2d/Node.h"
#include "kite/ui/UILayoutComponent.h"

namespace kite {
namespace ui {

bool _activeLayout = true;

void Helper::doLayout(Node* rootNode)
{
    if (!_activeLayout || !rootNode)
        return;
    for (Node* node : rootNode->getChildren()) {
        auto* component = dynamic_cast<LayoutComponent*>(node->getComponent("__ui_layout"));
        if (component && node->getParent())
            component->refreshLayout();
    }
}

} // namespace ui
} // namespace kite
