/*
 * Keeps an edit box's settings and hands the work to a platform implementation that holds the
 * native text field. A setter stores its value on the box and then forwards it if an
 * implementation exists, so the box still works as a plain widget when none was made.
 * Initialisation creates the implementation first, then sizes and places the box, so that those
 * calls reach it too. From then on a released touch opens the keyboard, keyboard notices become
 * requests to slide the view, and a timer keeps the native field aligned with the box.
 */
#include "kite/ui/text/UIEditBox.h"

#include "kite/base/Log.h"
#include "kite/base/ScriptSupport.h"
#include "kite/math/AffineTransform.h"
#include "kite/ui/text/UIEditBoxImpl.h"
#include "kite/ui/UIScale9Sprite.h"

namespace kite {
namespace ui {

namespace {

// A margin below the box that the keyboard must stay clear of.
constexpr float kEditBoxKeyboardMargin = 4.0f;
// Seconds between two alignments of the native field. Polling is needed because setPosition sees
// only the box's own moves, while a moving parent shifts the box on screen as well.
constexpr float kEditBoxPositionInterval = 0.1f;

} // namespace

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // Cleared first: deleting it may hide the keyboard, whose notice
    // reaches this box too.
    EditBoxImpl* impl = _editBoxImpl;
    _editBoxImpl = nullptr;
    delete impl;
    unregisterScriptEditBoxHandler();
}

// The result belongs to the autorelease pool, so a caller that wants to keep it must retain it or
// add it to a parent. A box whose initialisation failed was not handed to the pool and is deleted
// directly.
EditBox* EditBox::create(const Size& size, const std::string& normalSprite, TextureResType texType)
{
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalSprite, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    (void)pressedSprite;
    (void)disabledSprite;
    auto* box = new EditBox();
    if (box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalSprite,
                                              TextureResType texType)
{
    // Made before the widget so that a missing image leaves nothing half-built.
    Scale9Sprite* background = texType == TextureResType::FILE ? Scale9Sprite::create(normalSprite)
                                                               : Scale9Sprite::createWithSpriteFrameName(normalSprite);
    // A texType other than FILE is looked up as a sprite frame name. Either way a null sprite
    // stops here, before the widget is initialised.
    if (!background) {
        log("EditBox: cannot make the background from \"%s\"", normalSprite.c_str());
        return false;
    }
    return initWithSizeAndBackgroundSprite(size, background);
}

// Both create functions end up here. The implementation has to exist before setContentSize and
// setPosition run, because those overrides forward their values to it.
bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    if (!normalSprite) {
        log("EditBox: a background sprite is required");
        return false;
    }
    if (!Widget::init())
        return false;

    // A second init replaces the implementation and the background of the
    // first; the old implementation is cleared before it goes, as in the
    // destructor, and takes the labels it put on the box with it.
    EditBoxImpl* previous = _editBoxImpl;
    _editBoxImpl = nullptr;
    delete previous;
    _editBoxImpl = __createSystemEditBox(this);
    if (_editBoxImpl) {
        _editBoxImpl->initWithSize(size);
        _editBoxImpl->setInputMode(InputMode::ANY);
    }

    // Passing the sprite already in use leaves it attached; taking it off first could free it
    // before it is added back.
    if (_backgroundSprite != normalSprite) {
        if (_backgroundSprite)
            removeProtectedChild(_backgroundSprite);
        _backgroundSprite = normalSprite;
        addProtectedChild(_backgroundSprite);
    }
    // Must come before the background is laid out, which reads _contentSize. A box of 200 by 40
    // puts the centre of the background at (100, 20).
    setContentSize(size);
    setPosition(Vec2(0, 0));
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
    _backgroundSprite->setContentSize(_contentSize);

    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    // A box already in a running scene has had its onEnter, so a new implementation is told here;
    // otherwise EditBox::onEnter does it later.
    if (_editBoxImpl && isRunning())
        _editBoxImpl->onEnter();
    return true;
}

// _text remembers what was last passed here, not what the user typed since. getText therefore asks
// the implementation.
void EditBox::setText(const char* text)
{
    if (!text)
        return;
    _text = text;
    if (_editBoxImpl)
        _editBoxImpl->setText(text);
}

// The pointer belongs to the implementation. The Linux one returns a cache that its next getText
// rewrites, so copy the text to keep it.
const char* EditBox::getText() const
{
    if (_editBoxImpl) {
        const char* text = _editBoxImpl->getText();
        if (text)
            return text;
    }
    return "";
}

void EditBox::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    _placeHolder = text;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceHolder(text);
}

// A null name is stored as an empty one and is not forwarded. A later setFontSize then holds back
// too, until a name is set.
void EditBox::setFont(const char* fontName, int fontSize)
{
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    if (_editBoxImpl && fontName)
        _editBoxImpl->setFont(fontName, fontSize);
}

// A size of -1 means none was set yet, so the name is only stored until setFontSize supplies one.
void EditBox::setFontName(const char* fontName)
{
    _fontName = fontName ? fontName : "";
    if (_editBoxImpl && _fontSize != -1)
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

// Completes a font begun by setFontName: after setFontName("Sans") alone nothing is forwarded, and
// setFontSize(20) then sends "Sans" and 20 together.
void EditBox::setFontSize(int fontSize)
{
    _fontSize = fontSize;
    if (_editBoxImpl && !_fontName.empty())
        _editBoxImpl->setFont(_fontName.c_str(), _fontSize);
}

// Colours without alpha become fully opaque and take the Color4B path, which does the storing and
// forwarding.
void EditBox::setFontColor(const Color3B& color)
{
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color)
{
    _colText = color;
    if (_editBoxImpl)
        _editBoxImpl->setFontColor(color);
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    if (_editBoxImpl && fontName)
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

// Follows the same rule as setFontName, with its own name and size, so the placeholder font is
// independent of the text font.
void EditBox::setPlaceholderFontName(const char* fontName)
{
    _placeholderFontName = fontName ? fontName : "";
    if (_editBoxImpl && _placeholderFontSize != -1)
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    _placeholderFontSize = fontSize;
    if (_editBoxImpl && !_placeholderFontName.empty())
        _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), _placeholderFontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    _colPlaceHolder = color;
    if (_editBoxImpl)
        _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setInputMode(InputMode inputMode)
{
    _editBoxInputMode = inputMode;
    if (_editBoxImpl)
        _editBoxImpl->setInputMode(inputMode);
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    _editBoxInputFlag = inputFlag;
    if (_editBoxImpl)
        _editBoxImpl->setInputFlag(inputFlag);
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    if (_editBoxImpl)
        _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    _keyboardReturnType = returnType;
    if (_editBoxImpl)
        _editBoxImpl->setReturnType(returnType);
}

// The earlier handler is removed from the script engine before its number is overwritten;
// afterwards nothing here could name it for removal.
void EditBox::registerScriptEditBoxHandler(int handler)
{
    unregisterScriptEditBoxHandler();
    _editBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    if (_editBoxHandler == 0)
        return;
    // Without a script engine there is nothing to remove, but the number is still reset, so a
    // second call does nothing.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(_editBoxHandler);
    _editBoxHandler = 0;
}

// Reacts to ENDED alone, so pressing, dragging or cancelling a touch does not open the keyboard.
void EditBox::touchDownAction(Ref* sender, TouchEventType controlEvent)
{
    (void)sender;
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl)
        _editBoxImpl->openKeyboard();
}

std::string EditBox::getDescription() const
{
    return "EditBox";
}

// The widget moves first because the Linux implementation ignores pos for placement and reads the
// box's world transform, which must already hold the new position.
void EditBox::setPosition(const Vec2& pos)
{
    Widget::setPosition(pos);
    if (_editBoxImpl)
        _editBoxImpl->setPosition(pos);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl)
        _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    if (_editBoxImpl)
        _editBoxImpl->setContentSize(size);
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_editBoxImpl)
        _editBoxImpl->setVisible(visible);
}

void EditBox::onEnter()
{
    Widget::onEnter();
    if (_editBoxImpl)
        _editBoxImpl->onEnter();
    schedule(static_cast<SEL_SCHEDULE>(&EditBox::updatePosition), kEditBoxPositionInterval);
}

// Closing the keyboard takes the native field out of the view, which would otherwise stay over a
// scene the box has left.
void EditBox::onExit()
{
    Widget::onExit();
    if (_editBoxImpl)
        _editBoxImpl->closeKeyboard();
}

void EditBox::updatePosition(float dt)
{
    if (_editBoxImpl)
        _editBoxImpl->updatePosition(dt);
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl)
        _editBoxImpl->visit();
}

// Keeps the background filling the box after a size change, with the same layout as in
// initialisation.
void EditBox::adaptRenderers()
{
    if (!_contentSizeDirty || !_backgroundSprite)
        return;
    _backgroundSprite->setContentSize(_contentSize);
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

// Works out how far the view must rise. For a box at world y 100 and a keyboard whose top is at
// 250, the margin lowers the rectangle to 96, so the distance is 250 - 96 = 154. A box the
// keyboard does not reach asks for nothing.
void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    Rect rect = RectApplyTransform(Rect(0, 0, _contentSize.width, _contentSize.height), getNodeToWorldTransform());
    rect.origin.y -= kEditBoxKeyboardMargin;
    if (!rect.intersectsRect(info.end))
        return;
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    (void)info;
}

// Asks for the opposite of the stored distance, so a rise of 154 is answered with -154. A box that
// never asked for one sends a zero.
void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    if (_editBoxImpl)
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    (void)info;
}

} // namespace ui
} // namespace kite
