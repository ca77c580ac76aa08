/*
 * Lays out a modal alert once, then draws it and reads touches for it without making it part of
 * any scene. create builds the dimmed backdrop and the box, the text measured first because the
 * box's height depends on it. show hooks the view into the event dispatcher and the Director's
 * after-visit callbacks, and dismiss undoes both. A touch passes from touchBegan through
 * touchMoved to touchEnded, which share the tracked touch and pressed index, and a click reaches
 * the handler later through the scheduler. show takes no reference to the view, so its user must
 * hold one while it is up.
 */
#include "app/platform/AlertView.h"

#include <algorithm>
#include <limits>

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Layer.h"
#include "kite/2d/label/Label.h"
#include "kite/base/Scheduler.h"
#include "kite/base/events/Touch.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/director/Director.h"
#include "app/platform/ScreenUnits.h"

namespace kite {

namespace {

// The phone's alert, in screen points.
constexpr float kAlertWidth = 270;
constexpr float kAlertTextInset = 16;
constexpr float kAlertTextTop = 20;
constexpr float kAlertTextGap = 4;
constexpr float kAlertTextBottom = 20;
constexpr float kAlertTitleFontSize = 17;
constexpr float kAlertMessageFontSize = 13;
constexpr float kAlertButtonHeight = 44;
constexpr float kAlertButtonFontSize = 17;
// A box larger than this share of the visible screen is scaled down to it.
constexpr float kAlertMostOfScreen = 0.9f;

// An alpha of 102 out of 255 darkens the scene by 40 percent.
constexpr Color4B kAlertDimColor(0, 0, 0, 102);
constexpr Color4B kAlertBoxColor(247, 247, 247, 255);
constexpr Color4B kAlertSeparatorColor(200, 199, 204, 255);
constexpr Color4B kAlertPressedColor(217, 217, 217, 255);
constexpr Color4B kAlertTextColor(0, 0, 0, 255);
constexpr Color4B kAlertButtonTextColor(0, 122, 255, 255);

// Ahead of every touch listener a game can add.
constexpr int kAlertTouchPriority = std::numeric_limits<int>::min();
// Drawn over the scene before the activity indicator.
constexpr int kAlertDrawOrder = 0;

// A centred system-font text, wrapped at the width; a height of 0 fits the text.
Label* makeAlertLabel(const std::string& text, float fontSize, const Size& box, TextVAlignment vertical,
                      const Color4B& color)
{
    Label* label = Label::createWithSystemFont(text, "", fontSize, box, TextHAlignment::CENTER, vertical);
    label->setTextColor(color);
    return label;
}

LayerColor* makeAlertRect(const Color4B& color, const Rect& frame)
{
    LayerColor* rect = LayerColor::create(color, frame.size.width, frame.size.height);
    rect->setPosition(frame.origin);
    return rect;
}

} // namespace

AlertView* AlertView::create(const std::string& title, const std::string& message,
                             const std::vector<std::string>& buttons, bool hasCancelButton, ClickHandler onClick)
{
    auto* view = new (std::nothrow) AlertView();
    if (view && view->initWithAlert(title, message, buttons, hasCancelButton, std::move(onClick))) {
        view->autorelease();
        return view;
    }
    // Also reached with a null view, for which delete does nothing. After a failed init the
    // destructor is harmless, as dismiss returns at once when there is no listener.
    delete view;
    return nullptr;
}

AlertView::~AlertView()
{
    // The listener and the draw callback hold a bare pointer to this view, so they must be gone
    // before it is.
    dismiss();
}

bool AlertView::initWithAlert(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, bool hasCancelButton, ClickHandler onClick)
{
    if (!Node::init())
        return false;
    _onClick = std::move(onClick);

    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    setContentSize(visible);
    // The view has no parent, so its own position has to carry the offset of the visible area.
    setPosition(director->getVisibleOrigin());
    addChild(LayerColor::create(kAlertDimColor, visible.width, visible.height));

    const ScreenUnits units = screenUnits();
    const float width = kAlertWidth * units.point;
    // Two buttons share one row, any other number takes a row each: three buttons make 3 rows, 132
    // points high. An empty list gives no rows and a box of text alone.
    const int rows = buttons.size() == 2 ? 1 : static_cast<int>(buttons.size());
    const float buttonsHeight = rows * kAlertButtonHeight * units.point;

    // Made with no height yet: layOutText adds its labels to the box, and their wrapped heights
    // decide how tall it must be.
    _box = LayerColor::create(kAlertBoxColor, width, 0);
    const float textHeight = layOutText(title, message, width, buttonsHeight, units.point);
    const float height = textHeight + buttonsHeight;
    _box->setContentSize(Size(width, height));
    layOutButtons(buttons, hasCancelButton, width, buttonsHeight, units.point);
    // One line along the top edge of each row, drawn inside it. With 2 units to a point and 1 to a
    // pixel, the lowest row ends at 88 and its line starts at 87. The lines are added after the
    // buttons so that a highlight does not cover them.
    for (int i = 0; i < rows; ++i)
        _box->addChild(makeAlertRect(kAlertSeparatorColor,
                                     Rect(0, (i + 1) * kAlertButtonHeight * units.point - units.pixel, width, units.pixel)));
    if (buttons.size() == 2)
        _box->addChild(makeAlertRect(kAlertSeparatorColor, Rect(width / 2, 0, units.pixel, buttonsHeight)));

    // Centred on the visible screen, scaled down when it does not fit.
    _box->ignoreAnchorPointForPosition(false);
    _box->setAnchorPoint(Vec2(0.5f, 0.5f));
    _box->setPosition(Vec2(visible.width / 2, visible.height / 2));
    // The check keeps the divisions from a zero size. The 1 in the minimum means the box is never
    // enlarged: at one unit a point, a screen 240 wide gives 240 * 0.9 / 270 = 0.8, while one 320
    // wide gives 1.07 and leaves the width unscaled.
    if (width > 0 && height > 0)
        _box->setScale(std::min({1.0f, visible.width * kAlertMostOfScreen / width,
                                 visible.height * kAlertMostOfScreen / height}));
    addChild(_box);
    return true;
}

// Returns the height of the text area with its margins, where top is the height of the buttons
// below it, since y grows upwards. With a unit of 1, a title 20 high and a message 16 high give 40
// + 36 + 4 = 80. The title then hangs from top + 60 and the message from top + 36, ending at top +
// 20, the bottom margin. Empty texts get no label, and with neither the margins remain.
float AlertView::layOutText(const std::string& title, const std::string& message, float width, float top,
                            float unit)
{
    const Size wrapped((kAlertWidth - 2 * kAlertTextInset) * unit, 0);
    std::vector<Label*> labels;
    if (!title.empty())
        labels.push_back(makeAlertLabel(title, kAlertTitleFontSize * unit, wrapped, TextVAlignment::TOP, kAlertTextColor));
    if (!message.empty())
        labels.push_back(
            makeAlertLabel(message, kAlertMessageFontSize * unit, wrapped, TextVAlignment::TOP, kAlertTextColor));

    float height = (kAlertTextTop + kAlertTextBottom) * unit;
    for (Label* label : labels)
        height += label->getContentSize().height;
    if (labels.size() == 2)
        height += kAlertTextGap * unit;

    // From the top down, above the buttons.
    float y = top + height - kAlertTextTop * unit;
    for (Label* label : labels) {
        // Anchored at the middle of its top edge, so y is where the text begins however many lines
        // it wraps to.
        label->setAnchorPoint(Vec2(0.5f, 1));
        label->setPosition(Vec2(width / 2, y));
        _box->addChild(label);
        y -= label->getContentSize().height + kAlertTextGap * unit;
    }
    return height;
}

// Maps each place on screen to an index in the caller's list. Three buttons with a cancel button
// turn {0, 1, 2} into {1, 2, 0}; two stay {0, 1}, which puts the cancel button on the left.
std::vector<int> AlertView::layoutOrder(int count, bool hasCancelButton)
{
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    // Stacked buttons end with the cancel button; side by side it is the left one.
    if (hasCancelButton && count > 2)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    return order;
}

void AlertView::layOutButtons(const std::vector<std::string>& titles, bool hasCancelButton, float width, float top,
                              float unit)
{
    const int count = static_cast<int>(titles.size());
    const float height = kAlertButtonHeight * unit;
    // Sized beforehand because the loop fills it by the caller's index, not by place. That keeps
    // buttonAt's result usable as the index handed to the click handler.
    _buttons.assign(titles.size(), Button());
    const std::vector<int> order = layoutOrder(count, hasCancelButton);
    for (int place = 0; place < count; ++place) {
        const int index = order[place];
        Button& button = _buttons[index];
        // For a width of 270 the pair starts at x 0 and 135. Stacked rows count down from top:
        // with three rows of 44, place 0 is at y 88 and place 2 at y 0.
        if (count == 2)
            button.frame = Rect(place * width / 2, 0, width / 2, height);
        else
            button.frame = Rect(0, top - (place + 1) * height, width, height);

        // Added before the label so that the title stays readable over it, and hidden until a
        // touch presses the button.
        button.highlight = makeAlertRect(kAlertPressedColor, button.frame);
        button.highlight->setVisible(false);
        _box->addChild(button.highlight);
        Label* label = makeAlertLabel(titles[index], kAlertButtonFontSize * unit,
                                      Size(button.frame.size.width - 2 * kAlertTextInset * unit, height),
                                      TextVAlignment::CENTER, kAlertButtonTextColor);
        label->setPosition(Vec2(button.frame.origin.x + button.frame.size.width / 2,
                                button.frame.origin.y + button.frame.size.height / 2));
        _box->addChild(label);
    }
}

void AlertView::show()
{
    if (isShown())
        return;
    Director* director = Director::getInstance();
    _dispatcher = director->getEventDispatcher();
    // Held until dismiss, which must take the listener off the same dispatcher it was added to.
    _dispatcher->retain();

    _touchListener = EventListenerTouchOneByOne::create();
    // This reference keeps the pointer valid for dismiss; the pointer being set is also what
    // isShown tests.
    _touchListener->retain();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event*) { return touchBegan(touch); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event*) { touchMoved(touch); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event*) { touchEnded(touch); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event*) { touchCancelled(touch); };
    _dispatcher->addEventListenerWithFixedPriority(_touchListener, kAlertTouchPriority);

    // After the scene has queued its commands, before the frame is drawn,
    // whether or not the event dispatcher is on.
    _drawHandle = director->addAfterVisitCallback(kAlertDrawOrder, [this] {
        visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
    });
}

void AlertView::dismiss()
{
    if (!isShown())
        return;
    // The listener leaves the dispatcher before either reference is dropped. Clearing the tracked
    // touch and the pressed index lets the view be shown again without a touch from the earlier
    // showing counting as a click.
    _dispatcher->removeEventListener(_touchListener);
    _touchListener->release();
    _dispatcher->release();
    _drawHandle.reset();
    _touchListener = nullptr;
    _dispatcher = nullptr;
    _tracked = nullptr;
    _pressed = -1;
    highlight(-1);
}

int AlertView::buttonAt(const Vec2& location) const
{
    // Undoes the centring and the scale of the box, so the point can be compared with the unscaled
    // frames. If two frames both contain it, the lower index wins.
    const Vec2 inBox = _box->convertToNodeSpace(location);
    for (size_t i = 0; i < _buttons.size(); ++i) {
        if (_buttons[i].frame.containsPoint(inBox))
            return static_cast<int>(i);
    }
    return -1;
}

void AlertView::highlight(int buttonIndex)
{
    // No index equals -1, so passing that hides all the highlights.
    for (size_t i = 0; i < _buttons.size(); ++i)
        _buttons[i].highlight->setVisible(static_cast<int>(i) == buttonIndex);
}

bool AlertView::touchBegan(Touch* touch)
{
    // The first finger is tracked even when it lands beside the buttons, with -1 as its pressed
    // index. Until it lifts or is cancelled, other fingers can't press anything.
    if (!_tracked) {
        _tracked = touch;
        _pressed = buttonAt(touch->getLocation());
        highlight(_pressed);
    }
    // Every touch is claimed and swallowed: the alert is modal.
    return true;
}

void AlertView::touchMoved(Touch* touch)
{
    // The pressed index is kept while the finger is away: sliding off a button removes its
    // highlight, sliding back restores it, and sliding onto another button lights nothing.
    if (touch == _tracked)
        highlight(_pressed >= 0 && buttonAt(touch->getLocation()) == _pressed ? _pressed : -1);
}

void AlertView::touchEnded(Touch* touch)
{
    if (touch != _tracked)
        return;
    // Worked out before the reset below clears the pressed index it depends on.
    const int clicked = _pressed >= 0 && buttonAt(touch->getLocation()) == _pressed ? _pressed : -1;
    _tracked = nullptr;
    _pressed = -1;
    highlight(-1);
    if (clicked < 0)
        return;
    // Answered once the touch is through the dispatcher: while it is, the
    // listener stays registered and swallows the touch's end, which the
    // handler's dismissal would otherwise hand on to the game.
    retain();
    // The alert may be dismissed between the touch and this call, so isShown is asked again when
    // it runs.
    Director::getInstance()->getScheduler()->performFunctionInKiteThread([this, clicked] {
        if (isShown() && _onClick)
            _onClick(clicked);
        // Comes last because the handler may have let go of the view, and this can then be the
        // reference that frees it.
        release();
    });
}

void AlertView::touchCancelled(Touch* touch)
{
    if (touch != _tracked)
        return;
    // The same reset as at a touch's end but with no click, leaving the next touch free to be
    // tracked.
    _tracked = nullptr;
    _pressed = -1;
    highlight(-1);
}

} // namespace kite
