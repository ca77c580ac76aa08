/*
 * Provides an editable text widget built from two cooperating classes. UIKTTextField is the label
 * that receives the input method's text, holds it to a maximum length and draws a mask over
 * passwords; it notes what happened by raising flags. TextField wraps it as a widget: touches
 * attach or detach the input method, and update turns the raised flags into events and clears
 * them. That polling starts in onEnter, so no events go out before then. Lengths are counted in
 * UTF-8 characters, not bytes.
 */
#include "kite/ui/text/UITextField.h"

#include "kite/base/StringUtils.h"
#include "kite/ui/UIHelper.h"

#include <new>

namespace kite {
namespace ui {

namespace {

const int kTextFieldRendererZ = -1;
const int kTextFieldRendererTag = -1;

} // namespace

// ---- UIKTTextField ------------------------------------------------------------------

UIKTTextField::UIKTTextField()
    : _maxLengthEnabled(false)
    , _maxLength(0)
    , _passwordEnabled(false)
    , _passwordStyleText("*")
    , _attachWithIME(false)
    , _detachWithIME(false)
    , _insertText(false)
    , _deleteBackward(false)
{
}

UIKTTextField::~UIKTTextField() = default;

UIKTTextField* UIKTTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    auto* field = new (std::nothrow) UIKTTextField();
    // Starts with an empty placeholder; the real one is set below once the field is known to be
    // good. On failure the field is not yet autoreleased, so it is deleted directly.
    if (!field || !field->initWithPlaceHolder("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty())
        field->setPlaceHolder(placeholder);
    return field;
}

void UIKTTextField::onEnter()
{
    TextFieldTTF::onEnter();
    // The field is its own delegate, which is how the four callbacks below reach it. Entering
    // again replaces a delegate set in the meantime.
    setDelegate(this);
}

bool UIKTTextField::onTextFieldAttachWithIME(TextFieldTTF*)
{
    // Just raises a flag for TextField::update to report; the false lets the attaching go ahead.
    setAttachWithIME(true);
    return false;
}

bool UIKTTextField::onTextFieldDetachWithIME(TextFieldTTF*)
{
    setDetachWithIME(true);
    return false;
}

bool UIKTTextField::onTextFieldInsertText(TextFieldTTF*, const char* text, size_t len)
{
    // The return key: allowed, and the field then detaches.
    if (len == 1 && text[0] == '\n')
        return false;
    // The return key has left above, so it causes no insertion event. Other input raises the flag
    // before the limit is looked at, whatever the answer below.
    setInsertText(true);
    // True refuses the text: with a limit of 5, a count of 5 refuses and a count of 4 accepts.
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIKTTextField::onTextFieldDeleteBackward(TextFieldTTF*, const char*, size_t)
{
    setDeleteBackward(true);
    return false;
}

// Cuts the input to the room left, lets the base class insert it, then masks the label again. With
// a limit of 5 and "abc" present, "xyz" has room for 2 and goes in as "xy". A null text is
// ignored.
void UIKTTextField::insertText(const char* text, size_t len)
{
    if (!text)
        return;
    std::string input(text, len);
    // A lone newline skips the limit, so the return key still reaches the base class when the
    // field is full.
    if (input != "\n" && _maxLengthEnabled) {
        const int count = StringUtils::getCharacterCountInUTF8String(getString());
        if (count >= _maxLength) {
            // The base class is not called for a full field, but a password is still redrawn as
            // its mask.
            if (_passwordEnabled)
                setPasswordText(getString());
            return;
        }
        const int room = _maxLength - count;
        if (count + StringUtils::getCharacterCountInUTF8String(input) > _maxLength) {
            input = Helper::getSubStringOfUTF8String(input, 0, static_cast<std::string::size_type>(room));
            // The length is in bytes and must follow the cut, or the insert below would read past
            // the shortened string.
            len = input.size();
        }
    }
    TextFieldTTF::insertText(input.c_str(), len);
    if (_passwordEnabled && getCharCount() > 0)
        setPasswordText(getString());
}

void UIKTTextField::deleteBackward()
{
    TextFieldTTF::deleteBackward();
    // When the last character has gone, no mask is drawn, so whatever the base class shows for an
    // empty field stays.
    if (getCharCount() >= 1 && _passwordEnabled)
        setPasswordText(getString());
}

void UIKTTextField::setPasswordStyleText(const std::string& styleText)
{
    if (styleText.size() > 1)
        return;
    // An empty string reads as its terminator, 0, and bytes from 0x80 up are negative as signed
    // chars, so both fail the test below. What passes is 0x21 to 0x7E; a space, 0x20, does not. A
    // refused mark leaves the old one in use.
    const signed char unit = static_cast<signed char>(styleText.c_str()[0]);
    if (unit < 0x21 || unit == 0x7F)
        return;
    _passwordStyleText = styleText;
}

void UIKTTextField::setPasswordText(const std::string& text)
{
    // One mark is drawn per character, not per byte, and no more than the limit: 7 characters
    // under a limit of 5 give 5 marks.
    int count = StringUtils::getCharacterCountInUTF8String(text);
    if (_maxLengthEnabled && count > _maxLength)
        count = _maxLength;
    std::string mask;
    for (int i = 0; i < count; ++i)
        mask += _passwordStyleText;
    // The label's own text: the entered text stays as it is.
    Label::setString(mask);
}

// ---- TextField ----------------------------------------------------------------------------

ObjectFactory::TInfo TextField::__Type("TextField", &TextField::createInstance);

TextField::TextField()
    : _textFieldRenderer(nullptr)
    , _touchWidth(0.0f)
    , _touchHeight(0.0f)
    , _useTouchArea(false)
    , _textFieldRendererAdaptDirty(true)
    , _fontName("Thonburi")
    , _fontSize(10)
    , _fontType(Text::Type::SYSTEM)
{
}

TextField::~TextField() = default;

TextField* TextField::create()
{
    return createAutoreleased(new (std::nothrow) TextField(), [](TextField* field) { return field->init(); });
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize)
{
    TextField* field = create();
    if (!field)
        return nullptr;
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    field->_textFieldRenderer->setPlaceHolder(placeholder);
    // The placeholder went straight to the renderer, so the widget has to be sized from it here.
    field->resizeToRenderer();
    return field;
}

Ref* TextField::createInstance()
{
    return create();
}

bool TextField::init()
{
    if (!Widget::init())
        return false;
    // Without touch, onTouchBegan could not attach the input method.
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer()
{
    // These are starting values; create with arguments replaces the font, size and placeholder.
    _textFieldRenderer = UIKTTextField::create("input words here", "Thonburi", 20);
    addProtectedChild(_textFieldRenderer, kTextFieldRendererZ, kTextFieldRendererTag);
}

void TextField::onEnter()
{
    Widget::onEnter();
    // Needed for update to run; without it the renderer's flags would stay raised and no listener
    // would be called.
    scheduleUpdate();
}

void TextField::resizeToRenderer()
{
    // Raised explicitly, so the renderer is laid out again even if the content size does not
    // change.
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

// ---- touch area ----------------------------------------------------------------------------

void TextField::setTouchSize(const Size& size)
{
    // Stored at any time, but hitTest ignores it until setTouchAreaEnabled turns the area on.
    _touchWidth = size.width;
    _touchHeight = size.height;
}

Size TextField::getTouchSize() const
{
    return Size(_touchWidth, _touchHeight);
}

void TextField::setTouchAreaEnabled(bool enable)
{
    _useTouchArea = enable;
}

bool TextField::hitTest(const Vec2& pt)
{
    if (!_useTouchArea)
        return Widget::hitTest(pt);
    const Vec2 local = convertToNodeSpace(pt);
    const Vec2& anchor = getAnchorPoint();
    // The area is offset by the anchor, with its edges included: 100 by 40 with an anchor of (0.5,
    // 0.5) accepts local x from -50 to 50 and y from -20 to 20.
    const float left = -_touchWidth * anchor.x;
    const float bottom = -_touchHeight * anchor.y;
    return left <= local.x && local.x <= left + _touchWidth && bottom <= local.y && local.y <= bottom + _touchHeight;
}

bool TextField::onTouchBegan(Touch* touch, Event* unusedEvent)
{
    const bool pass = Widget::onTouchBegan(touch, unusedEvent);
    // Read after the base class has handled the touch. A touch that misses the field ends its
    // input; the base class's answer is returned either way.
    if (_hitted)
        attachWithIME();
    else
        didNotSelectSelf();
    return pass;
}

// ---- text and looks ------------------------------------------------------------------------

void TextField::setPlaceHolder(const std::string& value)
{
    _textFieldRenderer->setPlaceHolder(value);
    resizeToRenderer();
}

const std::string& TextField::getPlaceHolder() const
{
    return _textFieldRenderer->getPlaceHolder();
}

Color4B TextField::getPlaceHolderColor() const
{
    return _textFieldRenderer->getColorSpaceHolder();
}

void TextField::setPlaceHolderColor(const Color3B& color)
{
    _textFieldRenderer->setColorSpaceHolder(color);
}

void TextField::setPlaceHolderColor(const Color4B& color)
{
    _textFieldRenderer->setColorSpaceHolder(color);
}

void TextField::setTextColor(const Color4B& textColor)
{
    _textFieldRenderer->setTextColor(textColor);
}

void TextField::setFontName(const std::string& name)
{
    // The font kind is updated through the reference, and setFontSize depends on it later.
    detail::setLabelFontName(_textFieldRenderer, name, _fontSize, _fontType);
    _fontName = name;
    resizeToRenderer();
}

const std::string& TextField::getFontName() const
{
    return _fontName;
}

void TextField::setFontSize(int size)
{
    detail::setLabelFontSize(_textFieldRenderer, size, _fontType);
    _fontSize = size;
    resizeToRenderer();
}

int TextField::getFontSize() const
{
    return _fontSize;
}

void TextField::setString(const std::string& text)
{
    // The copy matters: setMaxLength passes in getString(), which may refer to the renderer's own
    // text, and the password branch empties that before inserting.
    std::string value = text;
    if (isMaxLengthEnabled()) {
        const int maxLength = getMaxLength();
        const int added = StringUtils::getCharacterCountInUTF8String(text);
        const int present = StringUtils::getCharacterCountInUTF8String(getString());
        // The present text counts towards the test, but the cut applies to the new text alone and
        // keeps up to the limit. With a limit of 5 and 3 characters present, "abcd" triggers the
        // cut yet stays whole, while "abcdefg" becomes "abcde". A negative limit keeps nothing.
        if (added + present > maxLength) {
            const auto keep = static_cast<std::string::size_type>(maxLength < 0 ? 0 : maxLength);
            value = Helper::getSubStringOfUTF8String(value, 0, keep);
        }
    }
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        // Emptying the field first makes the insert replace the old text instead of adding to it.
        // insertText then applies the limit once more and draws the mask.
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(value.c_str(), value.size());
    } else {
        _textFieldRenderer->setString(value);
    }
    resizeToRenderer();
}

const std::string& TextField::getString() const
{
    return _textFieldRenderer->getString();
}

int TextField::getStringLength() const
{
    return _textFieldRenderer->getStringLength();
}

void TextField::setMaxLengthEnabled(bool enable)
{
    // Flips the switch without touching the present text; setMaxLength is what applies a limit to
    // it.
    _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled() const
{
    return _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    _textFieldRenderer->setMaxLength(length);
    // Sets the text again so that an enabled limit takes effect at once: "abcdefg" with a new
    // limit of 5 becomes "abcde".
    setString(getString());
}

int TextField::getMaxLength() const
{
    return _textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable)
{
    // Does not redraw by itself; the mask appears when text is next set, typed or deleted.
    _textFieldRenderer->setPasswordEnabled(enable);
}

bool TextField::isPasswordEnabled() const
{
    return _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    // Null is taken as empty. The widget keeps the string as given, while the renderer applies its
    // own test and may stay with its old mark.
    const std::string style = styleText ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    // Setting the text again redraws a password with the mark now in use.
    setString(getString());
}

const char* TextField::getPasswordStyleText() const
{
    // The pointer refers to the widget's own string, so it must not be kept past the next
    // setPasswordStyleText or the widget's life.
    return _passwordStyleText.c_str();
}

// ---- the input method and its events --------------------------------------------------------

void TextField::attachWithIME()
{
    _textFieldRenderer->attachWithIME();
}

void TextField::didNotSelectSelf()
{
    _textFieldRenderer->detachWithIME();
}

bool TextField::getAttachWithIME() const
{
    // Tells whether an attach is waiting to be reported, not whether the input method is attached
    // now: update clears it after the event.
    return _textFieldRenderer->getAttachWithIME();
}

void TextField::setAttachWithIME(bool attach)
{
    _textFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getDetachWithIME() const
{
    return _textFieldRenderer->getDetachWithIME();
}

void TextField::setDetachWithIME(bool detach)
{
    _textFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getInsertText() const
{
    return _textFieldRenderer->getInsertText();
}

void TextField::setInsertText(bool insertText)
{
    _textFieldRenderer->setInsertText(insertText);
}

bool TextField::getDeleteBackward() const
{
    return _textFieldRenderer->getDeleteBackward();
}

void TextField::setDeleteBackward(bool deleteBackward)
{
    _textFieldRenderer->setDeleteBackward(deleteBackward);
}

void TextField::addEventListener(const ktTextFieldCallback& callback)
{
    _eventCallback = callback;
}

void TextField::update(float)
{
    // Each flag holds one pending event, so several insertions between two updates are reported
    // once. If both a detach and an attach are pending, the detach is sent first. A flag is
    // lowered after its callback, so one raised again during that callback is lowered with it.
    if (getDetachWithIME()) {
        sendEvent(EventType::IME_DETACHED);
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        sendEvent(EventType::IME_ATTACHED);
        setAttachWithIME(false);
    }
    if (getInsertText()) {
        // The resize precedes the event, so the listener sees the widget's new size.
        resizeToRenderer();
        sendEvent(EventType::TEXT_INSERTED);
        setInsertText(false);
    }
    if (getDeleteBackward()) {
        resizeToRenderer();
        sendEvent(EventType::TEXT_DELETED);
        setDeleteBackward(false);
    }
}

void TextField::sendEvent(EventType type)
{
    // Keeps the widget alive if a listener drops the last other reference to it; the release at
    // the end must balance this.
    retain();
    // Copies: a callback may replace or clear itself while it runs.
    if (_eventCallback) {
        ktTextFieldCallback callback = _eventCallback;
        callback(this, type);
    }
    if (_ktsEventCallback) {
        ktWidgetEventCallback callback = _ktsEventCallback;
        callback(this, static_cast<int>(type));
    }
    release();
}

// ---- size -------------------------------------------------------------------------------------

void TextField::setTextAreaSize(const Size& size)
{
    // The area is the widget's content size; the renderer receives it as its dimensions at the
    // next adaptRenderers.
    setContentSize(size);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment)
{
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}

Size TextField::getAutoRenderSize()
{
    Size size = _textFieldRenderer->getContentSize();
    if (!_ignoreSize) {
        // Measures the text without bounds, then sets the bounds to the content size again. A
        // widget that ignores its size has its renderer measured as it stands.
        _textFieldRenderer->setDimensions(0, 0);
        size = _textFieldRenderer->getContentSize();
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    return size;
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    if (!_textFieldRendererAdaptDirty)
        return;
    textfieldRendererScaleChangedWithSize();
    _textFieldRendererAdaptDirty = false;
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    // Unlike the other text widgets, the field is not scaled: it gets the widget's size as its
    // text bounds and is placed at the middle, (100, 25) for 200 by 50.
    if (!_ignoreSize)
        _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

Node* TextField::getVirtualRenderer()
{
    return _textFieldRenderer;
}

Size TextField::getVirtualRendererSize() const
{
    return _textFieldRenderer->getContentSize();
}

std::string TextField::getDescription() const
{
    return "TextField";
}

Widget* TextField::createCloneInstance()
{
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<TextField*>(model);
    if (!source)
        return;
    setString(source->getString());
    setPlaceHolder(source->getPlaceHolder());
    // The size precedes the name because setFontName configures a font file at the stored size.
    setFontSize(source->_fontSize);
    setFontName(source->_fontName);
    setMaxLengthEnabled(source->isMaxLengthEnabled());
    // Goes to the renderer directly, with the text set again on the next line; together they match
    // setMaxLength.
    _textFieldRenderer->setMaxLength(source->getMaxLength());
    setString(getString());
    setPasswordEnabled(source->isPasswordEnabled());
    // Follows the password switch, because it sets the text again and so draws the mask for a
    // copied password.
    setPasswordStyleText(source->_passwordStyleText.c_str());
    // The four pending flags come after the text calls, so they end up equal to the source's.
    // Events the source has not yet reported are then also reported by the copy once it is
    // updating.
    setAttachWithIME(source->getAttachWithIME());
    setDetachWithIME(source->getDetachWithIME());
    setInsertText(source->getInsertText());
    setDeleteBackward(source->getDeleteBackward());
    // The copy shares the source's listeners, but sendEvent passes the copy itself as the sender.
    _eventCallback = source->_eventCallback;
    _ktsEventCallback = source->_ktsEventCallback;
}

} // namespace ui
} // namespace kite
