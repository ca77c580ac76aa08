/*
 * Draws a push button from per-state tables and turns a held touch into control events. The
 * setters fill tables of titles, colours, labels and backgrounds; needsLayout picks the entries
 * for _state, falling back to NORMAL, and derives the button's size from them. Touch handlers
 * change the highlight through setHighlighted, which sets _state, lays out again and starts the
 * zoom, and then they notify subscribers. _titleLabel and _backgroundSprite merely cache the parts
 * chosen by the last layout, so lasting changes belong in the tables. Layout does nothing until an
 * initialiser has set _parentInited.
 */
#include "kite/extensions/controls/ControlButton.h"

#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/label/Label.h"
#include "kite/2d/label/LabelProtocol.h"
#include "kite/extensions/controls/ControlUtils.h"
#include "kite/ui/UIScale9Sprite.h"

#include <new>

namespace kite {
namespace extension {

namespace {

// The font getters return a const reference, so their fallback must be an object that outlives the
// call; returning a temporary there would leave the caller with a dangling reference.
const std::string kControlButtonNoText;

int controlButtonKey(Control::State state)
{
    return static_cast<int>(state);
}

Label* controlButtonSystemLabel(const std::string& text, const std::string& font, float size)
{
    return Label::createWithSystemFont(text, font, size, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
}

// The button autoreleased when its initialiser succeeds, else null.
template <typename Init>
ControlButton* controlButtonMade(Init init)
{
    auto* button = new (std::nothrow) ControlButton();
    if (button && init(button)) {
        button->autorelease();
        return button;
    }
    // Reached both when the allocation gave null, where delete does nothing, and when the
    // initialiser refused. The button has not been autoreleased at this point, so deleting it
    // directly cannot lead to a second release.
    delete button;
    return nullptr;
}

} // namespace

ControlButton* ControlButton::create()
{
    return controlButtonMade([](ControlButton* button) { return button->init(); });
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite)
{
    return controlButtonMade([&](ControlButton* button) {
        return button->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize)
{
    return controlButtonMade([&](ControlButton* button) {
        return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite)
{
    return controlButtonMade([&](ControlButton* button) { return button->initWithBackgroundSprite(sprite); });
}

// With _parentInited false, every setter that ends in needsLayout only stores its value. The
// initialisers do not touch the margins, so the 2 and 8 given here stay until setMargins is
// called.
ControlButton::ControlButton()
    : _isPushed(false)
    , _parentInited(false)
    , _doesAdjustBackgroundImage(false)
    , _currentTitleColor(Color3B::WHITE)
    , _titleLabel(nullptr)
    , _backgroundSprite(nullptr)
    , _preferredSize(Size::ZERO)
    , _zoomOnTouchDown(false)
    , _scaleRatio(1.0f)
    , _labelAnchorPoint(Vec2::ZERO)
    , _marginV(2)
    , _marginH(8)
{
}

// Only the two cached pointers are counted by hand, through setTitleLabel and setBackgroundSprite,
// so only they are released here.
ControlButton::~ControlButton()
{
    KT_SAFE_RELEASE(_titleLabel);
    KT_SAFE_RELEASE(_backgroundSprite);
}

bool ControlButton::init()
{
    return initWithLabelAndBackgroundSprite(controlButtonSystemLabel("", "Helvetica", 12),
                                            ui::Scale9Sprite::create());
}

// The funnel for the other initialisers. It opens the layout gate, sets the defaults, then
// registers both parts under NORMAL, the entry that the other states fall back to. The final
// needsLayout is the one that sees complete tables.
bool ControlButton::initWithLabelAndBackgroundSprite(Node* node, ui::Scale9Sprite* backgroundSprite)
{
    // A button needs both: a label or a sheet that failed to load fails the button.
    if (!node || !backgroundSprite)
        return false;
    if (!Control::init())
        return false;
    // The node need not be a text label: without LabelProtocol it is still shown, measured and
    // coloured, but its text is neither read nor written.
    auto* label = dynamic_cast<LabelProtocol*>(node);

    _isPushed = false;
    _parentInited = true;

    _doesAdjustBackgroundImage = true;
    needsLayout();
    setPreferredSize(Size::ZERO);

    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    // The tables are still empty, so these calls reach only the button itself and leave the
    // label's own colour intact to be read below.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    setTitleForState(label ? label->getString() : kControlButtonNoText, State::NORMAL);
    // The colour must be recorded before the label enters its table. Layout paints the table's
    // label with the state's colour, which is white when there is no entry, so swapping these two
    // lines could lose the colour the label came with.
    setTitleColorForState(node->getColor(), State::NORMAL);
    setTitleLabelForState(node, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite)
{
    return initWithLabelAndBackgroundSprite(controlButtonSystemLabel("", "Arial", 30), sprite);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize)
{
    return initWithLabelAndBackgroundSprite(controlButtonSystemLabel(title, fontName, fontSize),
                                            ui::Scale9Sprite::create());
}

// ---- per-state tables ------------------------------------------------------------------------

std::string ControlButton::getTitleForState(State state)
{
    // The lookup goes from the state's own entry to NORMAL's and then to an empty string. With
    // only NORMAL set to "Play", asking for HIGHLIGHTED also gives "Play".
    auto found = _titleDispatchTable.find(controlButtonKey(state));
    if (found != _titleDispatchTable.end())
        return found->second;
    found = _titleDispatchTable.find(controlButtonKey(State::NORMAL));
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state)
{
    // Erasing first makes an empty title mean no entry, so the state goes back to NORMAL's title
    // instead of showing a blank one.
    _titleDispatchTable.erase(controlButtonKey(state));
    if (!title.empty())
        _titleDispatchTable[controlButtonKey(state)] = title;
    // Only the state now on show needs a layout; the other entries are read when setHighlighted or
    // another caller lays the button out in their state.
    if (getState() == state)
        needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const
{
    auto found = _titleColorDispatchTable.find(controlButtonKey(state));
    if (found != _titleColorDispatchTable.end())
        return found->second;
    found = _titleColorDispatchTable.find(controlButtonKey(State::NORMAL));
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state)
{
    _titleColorDispatchTable[controlButtonKey(state)] = color;
    if (getState() == state)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state)
{
    if (Node* label = _titleLabelDispatchTable.at(controlButtonKey(state)))
        return label;
    return _titleLabelDispatchTable.at(controlButtonKey(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* titleLabel, State state)
{
    // The same label again keeps its place; it must outlive its own removal.
    if (titleLabel)
        titleLabel->retain();
    // The old label leaves both the scene and the table before the new one goes in, so a state has
    // at most one label. If the old one is on show, _titleLabel still holds a reference until the
    // next layout replaces it.
    if (Node* previous = _titleLabelDispatchTable.at(controlButtonKey(state))) {
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(controlButtonKey(state));
    }
    if (titleLabel) {
        _titleLabelDispatchTable.insert(controlButtonKey(state), titleLabel);
        // Labels of all states are children at the same time. They wait hidden, and needsLayout
        // reveals just the one it picks.
        titleLabel->setVisible(false);
        titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Order 1 keeps titles in front of the backgrounds, which are added without an order,
        // whichever of the two is set first.
        addChild(titleLabel, 1);
        titleLabel->release();
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state)
{
    // This builds a new label at size 12 and drops the state's old one, so a different size has to
    // be set afterwards with setTitleTTFSizeForState. The text is the state's title, or NORMAL's
    // when it has none.
    setTitleLabelForState(controlButtonSystemLabel(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state)
{
    // The cast gives null both for a missing label and for a node that is not a Label, so either
    // case ends in the empty fallback.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : kControlButtonNoText;
}

void ControlButton::setTitleTTFSizeForState(float size, State state)
{
    // The lookup falls back to NORMAL, so for a state without a label of its own it is NORMAL's
    // label that is resized, and with it the look of each state sharing it.
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state)))
        label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state)
{
    // A font that cannot be loaded gives a null label: the state's label goes.
    setTitleLabelForState(
        Label::createWithBMFont(fntFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO), state);
}

const std::string& ControlButton::getTitleBMFontForState(State state)
{
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : kControlButtonNoText;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state)
{
    if (ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(controlButtonKey(state)))
        return sprite;
    return _backgroundSpriteDispatchTable.at(controlButtonKey(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state)
{
    // This reference keeps the sprite alive if it is the very one being replaced; the release at
    // the end of the block balances it.
    if (sprite)
        sprite->retain();
    if (ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(controlButtonKey(state))) {
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(controlButtonKey(state));
    }
    if (sprite) {
        _backgroundSpriteDispatchTable.insert(controlButtonKey(state), sprite);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite);
        // A preferred size set earlier also applies to backgrounds added later. For 100 by 40 the
        // sprite is first given 101 by 41 and then 100 by 40, so the second call is a real change.
        if (_preferredSize.width != 0 || _preferredSize.height != 0) {
            // A size it already has would not make the sprite lay itself out again.
            sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
            sprite->setPreferredSize(_preferredSize);
        }
        sprite->release();
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state)
{
    setBackgroundSpriteForState(ui::Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// ---- look --------------------------------------------------------------------------------------

void ControlButton::setMargins(int marginH, int marginV)
{
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

// Swaps the cached pointer only, without touching the table or the scene. The next needsLayout
// overwrites it with the table's choice, so use setTitleLabelForState for a change that lasts.
void ControlButton::setTitleLabel(Node* label)
{
    // Retaining before releasing matters because layout often passes the label already held; the
    // other order could destroy it in between.
    KT_SAFE_RETAIN(label);
    KT_SAFE_RELEASE(_titleLabel);
    _titleLabel = label;
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite)
{
    KT_SAFE_RETAIN(sprite);
    KT_SAFE_RELEASE(_backgroundSprite);
    _backgroundSprite = sprite;
}

void ControlButton::setPreferredSize(const Size& size)
{
    // Only both sides at zero bring back following the title. A size such as (120, 0) counts as
    // preferred, and needsLayout takes the title's extent for a side the sprite reports as zero or
    // less.
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable)
            entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust)
{
    // Leaves _preferredSize as it is. A later setPreferredSize overwrites this flag according to
    // the size it is given.
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& point)
{
    _labelAnchorPoint = point;
    if (_titleLabel)
        _titleLabel->setAnchorPoint(point);
}

// ---- control -------------------------------------------------------------------------------------

void ControlButton::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected)
{
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted)
{
    // A disabled button keeps its disabled look when a touch lets go of it.
    if (_enabled)
        _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    // _state is set before the base call and the layout below, so that the layout picks the parts
    // of the new state.
    Control::setHighlighted(highlighted);
    // A quick tap can release within the 0.05 seconds of the press zoom. Stopping the tagged
    // action first keeps two scale actions from pulling the button in different directions.
    stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // The targets are absolute scales, not factors on the current one: with the initialiser's
        // ratio a press heads for 1.1, and a release, a disabled button or a selected one heads
        // for 1.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        if (Action* zoom = ScaleTo::create(0.05f, scale)) {
            zoom->setTag(kZoomActionTag);
            runAction(zoom);
        }
    }
}

// Picks the parts for _state, sizes the background from the title or the preferred size, then
// sizes the button around both and centres them in it. The title must have its text before it is
// measured, and the button its new size before the final centring.
void ControlButton::needsLayout()
{
    if (!_parentInited)
        return;
    // The cached parts may belong to the state being left, so they are hidden before the pointers
    // move on. The cache's own reference keeps them valid even if their table entry has just been
    // erased.
    if (_titleLabel)
        _titleLabel->setVisible(false);
    if (_backgroundSprite)
        _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);

    // Both parts go on one common point before they are measured. With centred anchors their union
    // is then the larger width by the larger height; if they sat apart, the gap between them would
    // be counted too.
    const Vec2 oldCentre(_contentSize.width / 2, _contentSize.height / 2);
    setTitleLabel(getTitleLabelForState(_state));
    if (_titleLabel) {
        auto* label = dynamic_cast<LabelProtocol*>(_titleLabel);
        // Without a title for the state or for NORMAL, the label keeps the text it already has.
        if (label && !_currentTitle.empty())
            label->setString(_currentTitle);
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(oldCentre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite)
        _backgroundSprite->setPosition(oldCentre);

    // The bounding box, unlike the content size, takes in the label's own scale.
    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            // Margins count on both sides: a title of 60 by 20 with margins 8 and 2 gives a
            // background of 76 by 24.
            _backgroundSprite->setContentSize(
                Size(titleSize.width + _marginH * 2.0f, titleSize.height + _marginV * 2.0f));
        } else {
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0)
                preferred.width = titleSize.width;
            if (preferred.height <= 0)
                preferred.height = titleSize.height;
            _backgroundSprite->setContentSize(preferred);
        }
    }

    const Rect titleBox = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundBox = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    const Rect box = ControlUtils::RectUnion(titleBox, backgroundBox);
    setContentSize(Size(box.size.width, box.size.height));

    // The centre is taken again from the new size. In the 76 by 24 example both parts end at (38,
    // 12).
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(centre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(centre);
        _backgroundSprite->setVisible(true);
    }
}

bool ControlButton::onTouchBegan(Touch* touch, Event*)
{
    // hasVisibleParents leaves out the button itself, hence the separate isVisible test. Returning
    // false leaves the touch unclaimed, so its later moves and its end do not come here.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    // The push flag and the highlight are set before the event goes out, so a TOUCH_DOWN
    // subscriber sees the button already pressed.
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*)
{
    // A button disabled or selected during the touch loses its highlight and sends no drag events
    // for this move.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight doubles as the memory of where the last move was. Dragging out and back gives
    // DRAG_EXIT, then DRAG_OUTSIDE while away, DRAG_ENTER on return and DRAG_INSIDE after that.
    const bool wasHighlighted = isHighlighted();
    if (inside && !wasHighlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (wasHighlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    // The choice rests on where the touch is lifted, not on the highlight: a selected button has
    // lost its highlight on a move but still sends TOUCH_UP_INSIDE when released within its box.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*)
{
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

void ControlButton::setOpacity(uint8_t opacity)
{
    Control::setOpacity(opacity);
    // Hidden parts are included, so a state shown later already has the right opacity; needsLayout
    // does not set it.
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color)
{
    Control::setColor(color);
    // The tint reaches the parts of all states, but on labels it is passing: the next needsLayout
    // paints the shown label with its state's title colour again. Backgrounds keep the tint, as
    // layout does not colour them.
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor)
{
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable)
        entry.second->updateDisplayedColor(parentColor);
}

} // namespace extension
} // namespace kite
