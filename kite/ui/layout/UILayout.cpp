/*
 * Arranges, clips and paints the children of a container widget and moves the keyboard focus among
 * them. Changes to the children, the type or the size mostly just set dirty flags; the next visit
 * lays out through a manager chosen by type and then draws plainly or between stencil or scissor
 * commands. Those commands are queued during the visit, and their callbacks do the GL work later.
 * Backgrounds are protected children kept in step with the content size. A focus search runs
 * through nested layouts, which signal each other with _isFocusPassing and share one record of the
 * steps taken.
 */
#include "kite/ui/layout/UILayout.h"

#include "kite/2d/Layer.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/base/Log.h"
#include "kite/base/ObjectFactory.h"
#include "kite/director/Director.h"
#include "kite/math/AffineTransform.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/Renderer.h"
#include "kite/ui/UILayoutParameter.h"
#include "kite/ui/UIScale9Sprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <set>
#include <tuple>

namespace kite {
namespace ui {

namespace {

const ObjectFactory::TInfo s_layoutFactoryInfo("Layout", &Layout::createInstance);

} // namespace

Layout::Layout()
    : _backGroundScale9Enabled(false)
    , _backGroundImage(nullptr)
    , _backGroundImageCapInsets(Rect::ZERO)
    , _colorType(BackGroundColorType::NONE)
    , _bgImageTexType(TextureResType::FILE)
    , _backGroundImageTextureSize(Size::ZERO)
    , _backGroundImageColor(Color3B::WHITE)
    , _backGroundImageOpacity(255)
    , _colorRender(nullptr)
    , _gradientRender(nullptr)
    , _cColor(Color3B::WHITE)
    , _gStartColor(Color3B::WHITE)
    , _gEndColor(Color3B::WHITE)
    , _alongVector(0.0f, -1.0f)
    , _cOpacity(255)
    , _clippingEnabled(false)
    , _layoutType(Type::ABSOLUTE)
    , _clippingType(ClippingType::STENCIL)
    , _clippingStencil(nullptr)
    , _clippingRect(Rect::ZERO)
    , _clippingParent(nullptr)
    , _clippingRectDirty(true)
    , _doLayoutDirty(true)
    , _isInterceptTouch(false)
    , _loopFocus(false)
    , _passFocusToChild(true)
    , _isFocusPassing(false)
    , _stencilOverflowLogged(false)
    , _scissorOldState(false)
    , _scissorOldBox {0, 0, 0, 0}
{
    // The callbacks capture this and run when the renderer works through its queue, after visit
    // has returned, so the layout has to stay alive until its commands are drawn.
    _beforeVisitCmdStencil.callback = [this]() { onBeforeVisitStencil(); };
    _afterDrawStencilCmd.callback = [this]() { onAfterDrawStencil(); };
    _afterVisitCmdStencil.callback = [this]() { onAfterVisitStencil(); };
    _beforeVisitCmdScissor.callback = [this]() { onBeforeVisitScissor(); };
    _afterVisitCmdScissor.callback = [this]() { onAfterVisitScissor(); };
}

Layout::~Layout()
{
    // Balances the retain in setClippingEnabled. The pointer is null while clipping is off or done
    // by scissor.
    if (_clippingStencil)
        _clippingStencil->release();
}

Layout* Layout::create()
{
    return createAutoreleased(new (std::nothrow) Layout(), [](Layout* layout) { return layout->init(); });
}

// Returns the base type Ref so that its address fits the factory entry above.
Ref* Layout::createInstance()
{
    return create();
}

bool Layout::init()
{
    if (!Widget::init())
        return false;
    // From here on the content size is the requested one and not a renderer's, so the size set
    // next, or later by the owner, stays in force.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // A starting value only: findProperSearchingFunctor replaces it when passFocusToChild has a
    // focused widget to measure from.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

bool Layout::initBoxWithSize(const Size& size)
{
    // init has to come first because Layout::init sets the content size to zero; a size given
    // earlier would be lost.
    if (!init())
        return false;
    setContentSize(size);
    return true;
}

std::string Layout::getDescription() const
{
    return "Layout";
}

// ---- children ----------------------------------------------------------------------

void Layout::addChild(Node* child)
{
    // Goes through the three-argument overload with the child's own z-order and tag, so its
    // parameter and dirty steps apply here too. A null child is ignored.
    if (child)
        addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    if (child)
        addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    // The parameter is in place before the child is attached, so the next layout pass finds one of
    // the right kind. A child that is not a widget becomes null in the cast and gets none.
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    // Only the flag is set, so many removals between two visits cost a single layout pass.
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Gives the child a parameter of the kind the layout type works with. A missing parameter and one
// of another kind both come out of the cast as null and take the same branch; a fitting one is
// kept with its settings. Absolute layouts need none and change nothing.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (!child)
        return;
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        if (!dynamic_cast<LinearLayoutParameter*>(parameter))
            child->setLayoutParameter(LinearLayoutParameter::create());
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(parameter))
            child->setLayoutParameter(RelativeLayoutParameter::create());
        break;
    default:
        break;
    }
}

// ---- layout pass ---------------------------------------------------------------------

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    // Children added under the earlier type may hold the wrong kind of parameter, so each is
    // checked again before the next pass.
    for (Node* child : _children)
        supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    _doLayoutDirty = true;
}

Layout::Type Layout::getLayoutType() const
{
    return _layoutType;
}

void Layout::requestDoLayout()
{
    _doLayoutDirty = true;
}

// For callers that need the children's new positions at once and cannot wait for the next visit.
void Layout::forceDoLayout()
{
    requestDoLayout();
    doLayout();
}

// Returns at once while the flag is clear, which lets visit call it on each pass. The flag is
// cleared last, so requests raised while the manager works do not start another pass. It is also
// cleared when there is no manager, as with absolute layout, where the children keep the positions
// they were given.
void Layout::doLayout()
{
    if (!_doLayoutDirty)
        return;
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager())
        manager->doLayout(this);
    _doLayoutDirty = false;
}

LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

Size Layout::getLayoutContentSize() const
{
    return getContentSize();
}

const Vector<Node*>& Layout::getLayoutElements() const
{
    return getChildren();
}

// ---- life cycle and size ----------------------------------------------------------------

void Layout::onEnter()
{
    Widget::onEnter();
    // The stencil node is not in any child list, so enter and exit have to be passed on to it by
    // hand.
    if (_clippingStencil)
        _clippingStencil->onEnter();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil)
        _clippingStencil->onExit();
}

void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    // The stencil polygon, the scissor box and the background nodes are all derived from the
    // content size and would go stale without these updates. The image is stretched only in
    // nine-slice mode; otherwise it is just centred again.
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        if (_backGroundScale9Enabled)
            _backGroundImage->setPreferredSize(_contentSize);
    }
    if (_colorRender)
        _colorRender->setContentSize(_contentSize);
    if (_gradientRender)
        _gradientRender->setContentSize(_contentSize);
}

// ---- drawing ---------------------------------------------------------------------------

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Both run before anything is queued, so this frame already shows the new arrangement. A
    // hidden layout has returned above with its dirty flag still set and is arranged when it is
    // shown again.
    adaptRenderers();
    doLayout();

    if (!_clippingEnabled) {
        // Skips Widget::visit on purpose: the visibility test and adaptRenderers have been done
        // above.
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    default:
        // An unknown clipping type shows nothing.
        break;
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // With clipping on but no stencil node, as after a failed DrawNode::create, neither children
    // nor backgrounds are drawn.
    if (!_clippingStencil)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    // This push, and the group push below, are undone at the end of the method, so no return may
    // be placed in between.
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, _modelViewTransform);

    // The stencil steps, the stencil and the content go to the layout's own
    // queue, drawn in this order where the group command stands.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // The three commands bracket two stretches of drawing: the stencil shape lies between the
    // first and the second, the content between the second and the third. Moving a visit across
    // one of them would mix shape and content.
    _beforeVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdStencil);
    _clippingStencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCmd.init(_globalZOrder);
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // The calls nest: the protected children, with the layout's own draw in their middle, are
    // handled inside the walk over the ordinary children.
    visitChildrenAround(_children, renderer, flags, [&] {
        visitChildrenAround(_protectedChildren, renderer, flags, [&] {
            if (visibleByCamera)
                draw(renderer, _modelViewTransform, flags);
        });
    });

    _afterVisitCmdStencil.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdStencil);
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Unlike the stencil way this opens no group: the two commands go into the current queue,
    // around whatever ProtectedNode::visit adds, and use the layout's global z-order.
    _beforeVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    renderer->addCommand(&_afterVisitCmdScissor);
}

// ---- stencil clipping ---------------------------------------------------------------------

void Layout::onBeforeVisitStencil()
{
    // A false result from enter means that the nesting has used up the stencil bits. The flag
    // limits the message to one for each layout, since this callback runs every time the layout is
    // drawn.
    if (_stencilClippingLevel.enter(false) || _stencilOverflowLogged)
        return;
    _stencilOverflowLogged = true;
    log("Layout: stencil clipping level %d exceeds the %d stencil bits; this layout does not clip",
        StencilClippingLevel::current() + 1, _stencilClippingLevel.stencilBits());
}

void Layout::onAfterDrawStencil()
{
    _stencilClippingLevel.afterStencilDrawn();
}

void Layout::onAfterVisitStencil()
{
    _stencilClippingLevel.leave();
}

void Layout::setStencilClippingSize(const Size& size)
{
    // Clipping must already be switched on here, which is why setClippingEnabled sets its flag
    // before it calls this method.
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil)
        return;
    const Vec2 rect[4] = {Vec2::ZERO, Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)};
    // Without the clear the old polygon would stay, and a layout made smaller would still let its
    // former area through.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, Color4F::GREEN, 0, Color4F::GREEN);
}

// ---- scissor clipping ----------------------------------------------------------------------

void Layout::onBeforeVisitScissor()
{
    // The state is read when the command runs and not during visit, so it is what an enclosing
    // scissor layout has set by then.
    _scissorOldState = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, _scissorOldBox);
    const Rect& clippingRect = getClippingRect();
    glEnable(GL_SCISSOR_TEST);
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                 clippingRect.size.height);
}

void Layout::onAfterVisitScissor()
{
    // The enclosing scissor layout's box again, for its later children.
    glScissor(_scissorOldBox[0], _scissorOldBox[1], _scissorOldBox[2], _scissorOldBox[3]);
    // The test is switched off only if it was off before; inside another scissor layout it has to
    // stay on.
    if (!_scissorOldState)
        glDisable(GL_SCISSOR_TEST);
}

void Layout::setClippingParent()
{
    // Climbs as long as each parent is itself a Layout and stops at the nearest one that clips, by
    // stencil or by scissor. Any other kind of node in between ends the climb with no clipping
    // parent.
    _clippingParent = nullptr;
    for (auto* parent = dynamic_cast<Layout*>(_parent); parent; parent = dynamic_cast<Layout*>(parent->_parent)) {
        if (parent->isClippingEnabled()) {
            _clippingParent = parent;
            return;
        }
    }
}

const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty)
        return _clippingRect;

    const Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    // The a and d entries serve as the horizontal and vertical scale to world space: a content
    // width of 200 under a scale of 0.5 gives a box 100 wide.
    const AffineTransform t = getNodeToWorldAffineTransform();
    // Rotation and skew are not followed: the box stays axis-aligned.
    const float scissorWidth = _contentSize.width * t.a;
    const float scissorHeight = _contentSize.height * t.d;
    setClippingParent();
    if (!_clippingParent) {
        _clippingRect = Rect(origin.x, origin.y, scissorWidth, scissorHeight);
    } else {
        // The parent's box comes from this same method and is already cut to the layouts above it,
        // so cutting against this one box is enough.
        const Rect& parentRect = _clippingParent->getClippingRect();
        float x = origin.x;
        float y = origin.y;
        float w = scissorWidth;
        float h = scissorHeight;
        // Example along x: an own box from -20 to 130 in a parent box from 0 to 100. The left cut
        // moves x to 0 and takes 20 off the width of 150, the right cut takes off another 30, and
        // 100 is left. Both cuts measure from the uncut edges, so neither disturbs the other.
        if (origin.x < parentRect.origin.x) {
            x = parentRect.origin.x;
            w += origin.x - parentRect.origin.x;
        }
        if (origin.x + scissorWidth > parentRect.getMaxX())
            w -= origin.x + scissorWidth - parentRect.getMaxX();
        if (origin.y + scissorHeight > parentRect.getMaxY())
            h -= origin.y + scissorHeight - parentRect.getMaxY();
        if (origin.y < parentRect.origin.y) {
            y = parentRect.origin.y;
            h += origin.y - parentRect.origin.y;
        }
        // A box wholly outside the parent's would come out with a negative size; zero makes it
        // empty instead.
        _clippingRect = Rect(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
    }
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- clipping switches ----------------------------------------------------------------------

void Layout::setClippingEnabled(bool enabled)
{
    // More than a shortcut: enabling twice would create a second stencil and lose the pointer to
    // the first, which is still retained.
    if (enabled == _clippingEnabled)
        return;
    _clippingEnabled = enabled;
    // Only the stencil type needs a node; for scissor clipping the flag alone is enough.
    if (_clippingType != ClippingType::STENCIL)
        return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil)
            return;
        // A layout that is already running gets no onEnter to pass on, so the new stencil is
        // entered here.
        if (_running)
            _clippingStencil->onEnter();
        // create returns an autoreleased node and no child list holds it, so this retain keeps it
        // alive until clipping is switched off or the layout is destroyed.
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else if (_clippingStencil) {
        if (_running)
            _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

bool Layout::isClippingEnabled() const
{
    return _clippingEnabled;
}

// Clipping is switched off under the old type and on again under the new one, so a stencil is
// released or created as needed. If the type changed first, setClippingEnabled would no longer see
// that a stencil has to be released.
void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType)
        return;
    const bool clippingEnabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clippingEnabled);
}

Layout::ClippingType Layout::getClippingType() const
{
    return _clippingType;
}

// ---- background image ----------------------------------------------------------------------

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage)
        return;
    _backGroundImage->setScale9Enabled(false);
    // The protected child list owns the sprite from here on; _backGroundImage is a plain pointer
    // beside it.
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    // An empty name leaves the present image as it is; taking it away is the job of
    // removeBackGroundImage.
    if (fileName.empty())
        return;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage)
            return;
        // addBackGroundImage makes the sprite with nine-slicing off, so the layout's setting is
        // passed on before the picture is loaded.
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (texType) {
    case TextureResType::FILE:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::SPRITE_FRAME:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    default:
        break;
    }
    if (_backGroundScale9Enabled)
        _backGroundImage->setPreferredSize(_contentSize);
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // Colour and opacity are stored in the layout, so values set before there was a sprite reach
    // it here.
    updateBackGroundImageColor();
    updateBackGroundImageOpacity();
}

void Layout::removeBackGroundImage()
{
    if (!_backGroundImage)
        return;
    removeProtectedChild(_backGroundImage, true);
    // The child list has dropped the sprite, and size changes and the setters test this pointer
    // before they use it, so it must not keep the old address.
    _backGroundImage = nullptr;
    _backGroundImageFileName = "";
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (_backGroundScale9Enabled == enabled)
        return;
    _backGroundScale9Enabled = enabled;
    // Switching the mode with no image makes an empty sprite first. setBackGroundImage then loads
    // the remembered file name, or returns at once when there is none.
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage)
            return;
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // Insets given while nine-slicing was off were only stored; this passes them on to the sprite.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

bool Layout::isBackGroundImageScale9Enabled() const
{
    return _backGroundScale9Enabled;
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage)
        _backGroundImage->setCapInsets(capInsets);
}

const Rect& Layout::getBackGroundImageCapInsets() const
{
    return _backGroundImageCapInsets;
}

void Layout::setBackGroundImageColor(const Color3B& color)
{
    _backGroundImageColor = color;
    updateBackGroundImageColor();
}

const Color3B& Layout::getBackGroundImageColor() const
{
    return _backGroundImageColor;
}

void Layout::setBackGroundImageOpacity(GLubyte opacity)
{
    _backGroundImageOpacity = opacity;
    updateBackGroundImageOpacity();
}

GLubyte Layout::getBackGroundImageOpacity() const
{
    return _backGroundImageOpacity;
}

void Layout::updateBackGroundImageColor()
{
    if (_backGroundImage)
        _backGroundImage->setColor(_backGroundImageColor);
}

void Layout::updateBackGroundImageOpacity()
{
    if (_backGroundImage)
        _backGroundImage->setOpacity(_backGroundImageOpacity);
}

const Size& Layout::getBackGroundImageTextureSize() const
{
    return _backGroundImageTextureSize;
}

// ---- background colour ------------------------------------------------------------------------

void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (_colorType == type)
        return;
    // Has to run while _colorType still holds the outgoing type, since that decides which layer is
    // removed.
    removeBackGroundColorLayers(_colorType);
    _colorType = type;
    addBackGroundColorLayer();
}

// The argument is the type being left, not the one being chosen. SOLID removes the plain layer,
// GRADIENT the gradient, and NONE whichever of them exists.
void Layout::removeBackGroundColorLayers(BackGroundColorType type)
{
    if (type != BackGroundColorType::SOLID && _gradientRender) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    if (type != BackGroundColorType::GRADIENT && _colorRender) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
}

// The new layer starts from the stored colours, vector and opacity, so these may be set before a
// type is chosen. With NONE, or when create fails, layer stays null and nothing is added.
void Layout::addBackGroundColorLayer()
{
    LayerColor* layer = nullptr;
    if (_colorType == BackGroundColorType::GRADIENT) {
        _gradientRender = LayerGradient::create();
        if (_gradientRender) {
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
        }
        layer = _gradientRender;
    } else if (_colorType == BackGroundColorType::SOLID) {
        _colorRender = LayerColor::create();
        if (_colorRender)
            _colorRender->setColor(_cColor);
        layer = _colorRender;
    }
    if (!layer)
        return;
    layer->setContentSize(_contentSize);
    layer->setOpacity(_cOpacity);
    // The order -2 puts the colour behind the background image, which is added at -1.
    addProtectedChild(layer, -2, -1);
}

Layout::BackGroundColorType Layout::getBackGroundColorType() const
{
    return _colorType;
}

void Layout::setBackGroundColor(const Color3B& color)
{
    _cColor = color;
    if (_colorRender)
        _colorRender->setColor(color);
}

const Color3B& Layout::getBackGroundColor() const
{
    return _cColor;
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor)
{
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

const Color3B& Layout::getBackGroundStartColor() const
{
    return _gStartColor;
}

const Color3B& Layout::getBackGroundEndColor() const
{
    return _gEndColor;
}

void Layout::setBackGroundColorOpacity(GLubyte opacity)
{
    _cOpacity = opacity;
    if (_colorType == BackGroundColorType::SOLID && _colorRender)
        _colorRender->setOpacity(opacity);
    else if (_colorType == BackGroundColorType::GRADIENT && _gradientRender)
        _gradientRender->setOpacity(opacity);
}

GLubyte Layout::getBackGroundColorOpacity() const
{
    return _cOpacity;
}

void Layout::setBackGroundColorVector(const Vec2& vector)
{
    _alongVector = vector;
    if (_gradientRender)
        _gradientRender->setVector(vector);
}

const Vec2& Layout::getBackGroundColorVector() const
{
    return _alongVector;
}

// ---- focus ------------------------------------------------------------------------------------

void Layout::setLoopFocus(bool loop)
{
    _loopFocus = loop;
}

bool Layout::isLoopFocus() const
{
    return _loopFocus;
}

void Layout::setPassFocusToChild(bool pass)
{
    _passFocusToChild = pass;
}

bool Layout::isPassFocusToChild() const
{
    return _passFocusToChild;
}

namespace {

// The steps of the focus search that runs now. A search only moves on from
// a layout, the widget it starts from and the layout's passing flag, so a step
// taken twice would repeat for ever (layouts handing the focus back and forth
// when none of them holds a widget that may take it): the search then stops
// and the focus stays with the widget it started from.
struct LayoutFocusSearch
{
    Widget* start = nullptr;
    std::set<std::tuple<Layout*, Widget*, bool>> steps;
};

// Null while no search runs. Otherwise it points into the scope object on the stack of the
// outermost findNextFocusedWidget call.
LayoutFocusSearch* activeLayoutFocusSearch = nullptr;

// Opens the search on the outermost layout step and closes it there.
class LayoutFocusSearchScope
{
public:
    // A nested scope leaves its own _search unused and works on the outermost record through the
    // pointer. _outermost is settled before the pointer is set, so just one scope clears it again.
    explicit LayoutFocusSearchScope(Widget* start)
        : _outermost(activeLayoutFocusSearch == nullptr)
    {
        if (_outermost) {
            _search.start = start;
            activeLayoutFocusSearch = &_search;
        }
    }
    LayoutFocusSearchScope(const LayoutFocusSearchScope&) = delete;
    LayoutFocusSearchScope& operator=(const LayoutFocusSearchScope&) = delete;
    ~LayoutFocusSearchScope()
    {
        if (_outermost)
            activeLayoutFocusSearch = nullptr;
    }

    // False when the search took this step before.
    bool enter(Layout* layout, Widget* current, bool passing)
    {
        // The second part of insert's result is true only when the triple was not in the set yet.
        return activeLayoutFocusSearch->steps.insert(std::make_tuple(layout, current, passing)).second;
    }
    Widget* start() const { return activeLayoutFocusSearch->start; }

private:
    bool _outermost;
    LayoutFocusSearch _search;
};

// Focus listeners run inside the search and may start searches of their own.
class LayoutFocusSearchPause
{
public:
    LayoutFocusSearchPause()
        : _paused(activeLayoutFocusSearch)
    {
        // With the pointer cleared, a search begun by a listener counts as outermost and gets a
        // record of its own; the destructor then brings the paused search back.
        activeLayoutFocusSearch = nullptr;
    }
    LayoutFocusSearchPause(const LayoutFocusSearchPause&) = delete;
    LayoutFocusSearchPause& operator=(const LayoutFocusSearchPause&) = delete;
    ~LayoutFocusSearchPause() { activeLayoutFocusSearch = _paused; }

private:
    LayoutFocusSearch* _paused;
};

float focusCenterDistance(const Vec2& a, const Vec2& b)
{
    return (a - b).length();
}

} // namespace

// Handles three situations. A layout that holds the focus, or is being passed it, tries its
// children and then its parent. A move along the layout's axis steps to a neighbouring child. A
// move across the axis leaves the layout, if there is somewhere to go. The calls recurse up and
// down the tree until a widget is settled on.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    LayoutFocusSearchScope search(_focusedWidget ? _focusedWidget : current);
    if (!search.enter(this, current, _isFocusPassing))
        return search.start();

    // The focus arrives at the layout as a whole, or leaves it.
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // The flag is a message for one call. It is cleared before going down, or a later return
        // to this layout would be taken for a new arrival.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            // A plain widget has taken the focus and ends the search. A layout as the answer means
            // that nothing inside took it, so the search goes on in the parent, if there is one.
            if (!dynamic_cast<Layout*>(widget) || !parent)
                return widget;
        }
        if (!parent)
            return this;
        // With the flag set the parent picks among its own children although it does not hold the
        // focus itself.
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }

    if (!current)
        return nullptr;
    // A plain widget without the focus is no starting point for a move and is handed back
    // unchanged.
    if (!current->isFocused() && !dynamic_cast<Layout*>(current))
        return current;

    bool across = false;
    switch (_layoutType) {
    case Type::VERTICAL:
        if (direction == FocusDirection::DOWN)
            return getNextFocusedWidget(direction, current);
        if (direction == FocusDirection::UP)
            return getPreviousFocusedWidget(direction, current);
        across = true;
        break;
    case Type::HORIZONTAL:
        if (direction == FocusDirection::RIGHT)
            return getNextFocusedWidget(direction, current);
        if (direction == FocusDirection::LEFT)
            return getPreviousFocusedWidget(direction, current);
        across = true;
        break;
    default:
        break;
    }
    // Absolute and relative layouts have no axis to step along, so the focus stays where it is.
    if (!across)
        return current;
    // The move may leave when a layout above still has a child in that direction, or loops along
    // it. For example, UP inside a row that is the second child of a vertical layout is handed on,
    // because the row's index 1 is not 0.
    if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction))
        return Widget::findNextFocusedWidget(direction, this);
    return current;
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    return stepFocusedWidget(direction, current, true);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    return stepFocusedWidget(direction, current, false);
}

// Walks from current, child by child, to the first one that can take the focus. Past the end it
// starts again from the other side when _loopFocus is set; otherwise the move is handed on with
// this whole layout as the current widget.
Widget* Layout::stepFocusedWidget(FocusDirection direction, Widget* current, bool forward)
{
    // With 3 children the loop below makes at most 8 steps.
    const long count = _children.size();
    // Each step moves on by a child: more steps than that have come round.
    for (long step = 0; step <= 2 * count + 1; ++step) {
        const long index = _children.getIndex(current);
        Widget* widget = nullptr;
        if (forward ? index + 1 < count : index >= 1) {
            widget = getChildWidgetByIndex(forward ? index + 1 : index - 1);
            if (!widget)
                return current;
        } else if (_loopFocus) {
            // Avoids circling among children that all refuse the focus. It also proves that at
            // least one child is a widget, so the lookup below cannot give null.
            if (!checkFocusEnabledChild())
                break;
            widget = getChildWidgetByIndex(forward ? 0 : count - 1);
        } else {
            // At its end the layout lets the focus go only if a layout above has a further child
            // in this direction or loops along it.
            if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction))
                return Widget::findNextFocusedWidget(direction, this);
            break;
        }
        if (widget->isFocusEnabled())
            return moveFocusInto(direction, current, widget);
        // A child that refuses the focus is stepped over, and the next round counts from it.
        current = widget;
    }
    // By now current may be a child that was stepped over, so the widget that really holds the
    // focus is returned, unless current is a layout.
    return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
}

// A layout as target is not given the focus directly: it is flagged and searches on inside, with
// itself as current. Only a plain widget gets the focus event, and with it the search is over.
Widget* Layout::moveFocusInto(FocusDirection direction, Widget* current, Widget* target)
{
    if (auto* layout = dynamic_cast<Layout*>(target)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    LayoutFocusSearchPause pause;
    dispatchFocusEvent(current, target);
    return target;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    // Returning the layout itself tells findNextFocusedWidget that no child here can take the
    // focus.
    if (!checkFocusEnabledChild())
        return this;
    // Distances are measured from the widget that holds the focus now, because current may be just
    // a layout the search is passing through.
    Widget* base = _focusedWidget;
    findProperSearchingFunctor(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : findNearestChildWidgetIndex(direction, base);
    // The check above found at least one widget among the children, and the lookup goes round the
    // whole list, so the result is not null for any index.
    Widget* widget = getChildWidgetByIndex(index);
    return moveFocusInto(direction, current, widget);
}

// Tells whether a move in the direction has no further child at any level above the widget. In a
// vertical layout of three, DOWN from index 1 gives false, as 1 is not 2. From index 2 the climb
// goes on with the layout as the child. A parent whose axis lies across the direction does not
// decide and is passed by; one that is neither vertical nor horizontal gives false at once.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    Widget* child = widget;
    auto* parent = child ? dynamic_cast<Layout*>(child->getParent()) : nullptr;
    while (parent) {
        const long index = parent->_children.getIndex(child);
        const long last = parent->_children.size() - 1;
        const bool vertical = parent->_layoutType == Type::VERTICAL;
        if (!vertical && parent->_layoutType != Type::HORIZONTAL)
            return false;
        // Along the layout's axis a move leaves it only from the end it moves towards.
        const FocusDirection forward = vertical ? FocusDirection::DOWN : FocusDirection::RIGHT;
        const FocusDirection backward = vertical ? FocusDirection::UP : FocusDirection::LEFT;
        if ((direction == forward && index != last) || (direction == backward && index != 0))
            return false;
        child = parent;
        parent = dynamic_cast<Layout*>(child->getParent());
    }
    return true;
}

// Looks for a layout above the widget that loops along the direction's axis. One that loops across
// it is passed by, so a looping column behind a looping row is still found for DOWN. A looping
// layout of any other type ends the climb with false.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr;
    const bool vertical = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
    for (; parent; parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (!parent->_loopFocus)
            continue;
        if (parent->_layoutType == Type::VERTICAL) {
            if (vertical)
                return true;
        } else if (parent->_layoutType == Type::HORIZONTAL) {
            if (!vertical)
                return true;
        } else {
            return false;
        }
    }
    return false;
}

// Looks at direct children only. A nested layout that accepts the focus counts even when nothing
// inside it does.
bool Layout::checkFocusEnabledChild() const
{
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled())
            return true;
    }
    return false;
}

// Gives the widget at the index or the next one after it, then tries the children before it. With
// children node, widget, node and index 2 it answers with the widget at 1. A negative index counts
// as 0, and null means that no child is a widget.
Widget* Layout::getChildWidgetByIndex(long index) const
{
    const long count = _children.size();
    for (long i = std::max(index, 0L); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    for (long i = 0; i < index && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i)))
            return widget;
    }
    return nullptr;
}

// Goes depth first in child order. The result is only a reference point for the content's
// position, so widgets that refuse the focus count as well.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget())
                return found;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// The index counts every child, widget or not, because it is used on _children. Zero also stands
// for nothing found, so passFocusToChild checks for an enabled child beforehand.
int Layout::findFirstFocusEnabledWidgetIndex()
{
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled())
            return index;
        ++index;
    }
    return 0;
}

// Decides at which end the focus enters, by comparing its present place with the first plain
// widget inside. Going LEFT from x 300 to content at 100 is an ordinary approach, so the nearest
// child is taken. Going LEFT from x 50 to the same content means that the move has come round, so
// the farthest child is taken and the focus enters at the far side.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    if (!baseWidget)
        return;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    // Without a plain widget inside there is no far side: the nearest search.
    Widget* first = findFirstNonLayoutWidget();
    const Vec2 reference = first ? getWorldCenterPoint(first) : base;
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = base.x > reference.x;
        break;
    case FocusDirection::RIGHT:
        nearest = base.x <= reference.x;
        break;
    case FocusDirection::UP:
        nearest = base.y < reference.y;
        break;
    case FocusDirection::DOWN:
        nearest = base.y > reference.y;
        break;
    default:
        // An unknown direction leaves the stored search function as it was.
        return;
    }
    if (!first)
        nearest = true;
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findNearestChildWidgetIndex(d, b); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* b) { return findFarthestChildWidgetIndex(d, b); };
    }
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, false);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, true);
}

int Layout::findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool farthest)
{
    // With no focused widget, or with this layout as the base, there is no outside point to
    // measure from, so the first enabled child is taken.
    if (!baseWidget || baseWidget == this)
        return findFirstFocusEnabledWidgetIndex();
    const int code = static_cast<int>(direction);
    if (code < 0 || code > 3)
        return 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    int found = -1;
    float best = 0;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->isFocusEnabled()) {
            // A nested layout is judged by the best distance among the widgets inside it. One with
            // no candidates reports FLT_MAX, or -FLT_MAX for the farthest search, so a real
            // distance beats it.
            auto* layout = dynamic_cast<Layout*>(widget);
            const float distance = layout ? layout->calculateDistance(baseWidget, farthest)
                                          : focusCenterDistance(getWorldCenterPoint(widget), base);
            // The first candidate always counts, so the focus never lands on a
            // disabled child; a tie keeps the earlier one.
            if (found < 0 || (farthest ? distance > best : distance < best)) {
                best = distance;
                found = index;
            }
        }
        // Skipped children are counted too, since the result is a position in _children.
        ++index;
    }
    return found < 0 ? 0 : found;
}

float Layout::calculateNearestDistance(Widget* baseWidget)
{
    return calculateDistance(baseWidget, false);
}

float Layout::calculateFarthestDistance(Widget* baseWidget)
{
    return calculateDistance(baseWidget, true);
}

// Recurses through nested layouts and gives the smallest or largest distance from the base
// widget's centre to a focusable widget inside. The start value loses against any real distance
// and is returned as it is when there are no candidates.
float Layout::calculateDistance(Widget* baseWidget, bool farthest)
{
    const Vec2 base = getWorldCenterPoint(baseWidget);
    float best = farthest ? -FLT_MAX : FLT_MAX;
    for (Node* child : _children) {
        float distance;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            distance = layout->calculateDistance(baseWidget, farthest);
        } else {
            auto* widget = dynamic_cast<Widget*>(child);
            if (!widget || !widget->isFocusEnabled())
                continue;
            distance = focusCenterDistance(getWorldCenterPoint(widget), base);
        }
        // The part after the point is dropped, so 12.9 counts as 12 and nested layouts are
        // compared in whole points.
        distance = std::trunc(distance);
        best = farthest ? std::max(best, distance) : std::min(best, distance);
    }
    return best;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    if (!widget)
        return Vec2::ZERO;
    // A layout's centre comes from what its children add up to, because its own content size need
    // not match the area they fill and may even be zero.
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// Adds up the children and then takes the excess off across the axis. Three widgets of 100 by 40
// without margins in a vertical layout sum to 300 by 120; two averages of 100 come off the width,
// which leaves 100 by 120. If no plain widget was counted nothing is taken off, which also avoids
// a division by zero.
Size Layout::getLayoutAccumulatedSize() const
{
    Size sum = Size::ZERO;
    int counted = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            sum.width += inner.width;
            sum.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            const LayoutParameter* parameter = widget->getLayoutParameter();
            // A widget need not have a layout parameter, for instance in an absolute layout; its
            // margins then count as zero.
            const Margin margin = parameter ? parameter->getMargin() : Margin::ZERO;
            const Size size = widget->getContentSize();
            // Only half of the two margins together is added: with 10 left and 10 right a width of
            // 100 counts as 110.
            sum.width += size.width + (margin.left + margin.right) / 2;
            sum.height += size.height + (margin.top + margin.bottom) / 2;
            ++counted;
        }
    }
    // A line of children is as wide (or as high) as its average child across.
    if (counted > 0) {
        if (_layoutType == Type::VERTICAL)
            sum.width -= (counted - 1) * (sum.width / counted);
        else if (_layoutType == Type::HORIZONTAL)
            sum.height -= (counted - 1) * (sum.height / counted);
    }
    return sum;
}

// ---- cloning ----------------------------------------------------------------------------------

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

void Layout::copySpecialProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    // A model that is not a layout has none of these properties, and nothing is copied.
    if (!layout)
        return;
    // The mode is copied before the image, so the picture is loaded with the right nine-slice
    // setting. Setters are used instead of plain assignments because they also build the sprite
    // and the colour layer.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    // Builds the colour layer with this layout's present values; the setters that follow bring it
    // to the model's.
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->getLayoutType());
    // These two may run in either order. For a model that clips by scissor, a stencil made by the
    // first call is released again by the second.
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    // These flags have no nodes behind them, so plain assignment is enough.
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

void Layout::copyClonedWidgetChildren(Widget* model)
{
    Widget::copyClonedWidgetChildren(model);
}

} // namespace ui
} // namespace kite
