/*
 * Keeps the typed text in _inputText and uses the base label to show what stands for it: the text
 * itself, bullets, or the placeholder when nothing is typed. Keyboard input arrives through
 * insertText and deleteBackward, which ask the delegate first and then go through setString, where
 * the stored text, display, colour and character count are brought into line. A delegate that
 * answers true has taken the event, and the field leaves it alone. Display changes call the Label
 * versions directly, because the overrides here would store them as input.
 */
#include "kite/2d/label/TextFieldTTF.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/IMEDispatcher.h"
#include "kite/platform/GLView.h"

#include <cstring>

namespace kite {

// U+2022, shown once per byte of a secret text.
const char* const TextFieldTTF::bulletString = "\xe2\x80\xa2";

namespace {

bool isContinuationByte(unsigned char c)
{
    // The bytes after the first in a UTF-8 character have the top bits 10: 0xA9 & 0xC0 is 0x80,
    // while a lead byte 0xC3 gives 0xC0.
    return (c & 0xC0) == 0x80;
}

int utf8CharCount(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text)
        count += isContinuationByte(c) ? 0 : 1;
    return count;
}

void setKeyboard(bool open)
{
    if (GLView* view = NodeContext::current()->getOpenGLView())
        view->setIMEKeyboardState(open);
}

} // namespace

TextFieldTTF::TextFieldTTF()
    : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false)
{
}

TextFieldTTF::~TextFieldTTF() {}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize)
{
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    showPlaceHolder();
    return true;
}

void TextFieldTTF::showPlaceHolder()
{
    // Going to the base class keeps the placeholder's colour out of _colorText and its text out of
    // _inputText.
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

bool TextFieldTTF::attachWithIME()
{
    const bool attached = IMEDelegate::attachWithIME();
    // The keyboard follows only a successful attach; a refusal leaves it as it was.
    if (attached)
        setKeyboard(true);
    return attached;
}

bool TextFieldTTF::detachWithIME()
{
    const bool detached = IMEDelegate::detachWithIME();
    if (detached)
        setKeyboard(false);
    return detached;
}

bool TextFieldTTF::canAttachWithIME()
{
    // The delegate's true means refusal, so the answer is turned round; without a delegate
    // attaching is allowed.
    return !_delegate || !_delegate->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME()
{
    return !_delegate || !_delegate->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::insertText(const char* text, size_t len)
{
    if (!text)
        return;
    // Exactly len bytes are copied, so text needs no terminator.
    std::string insert(text, len);
    const size_t lineFeed = insert.find('\n');
    if (lineFeed != std::string::npos) {
        // Input stops at the first line feed and the rest is dropped: "ab\ncd" inserts "ab", and
        // then the line feed is offered on its own.
        insert.resize(lineFeed);
        len = lineFeed;
    }
    if (len > 0) {
        if (_delegate && _delegate->onTextFieldInsertText(this, insert.c_str(), len))
            return;
        setString(_inputText + insert);
    }
    if (lineFeed == std::string::npos)
        return;
    // A line feed ends the input, unless the delegate takes it.
    if (_delegate && _delegate->onTextFieldInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    const size_t length = _inputText.size();
    if (length == 0)
        return;
    // The last character: its continuation bytes at the end and the byte
    // before them, never reaching before the first byte of the text.
    size_t n = 1;
    // For a text ending in the bytes C3 A9, A9 raises n to 2 and C3 stops the loop, so both bytes
    // go together.
    while (n < length && isContinuationByte(static_cast<unsigned char>(_inputText[length - n])))
        ++n;
    if (_delegate && _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + length - n, n))
        return;
    if (n >= length) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, length - n));
}

const std::string& TextFieldTTF::getContentText()
{
    return _inputText;
}

void TextFieldTTF::setTextColor(const Color4B& color)
{
    _colorText = color;
    // While the placeholder shows, the colour is only remembered; setString applies it once there
    // is text.
    if (!_inputText.empty())
        Label::setTextColor(_colorText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_delegate && _delegate->onVisit(this, renderer, parentTransform, parentFlags))
        return;
    Label::visit(renderer, parentTransform, parentFlags);
}

const Color4B& TextFieldTTF::getColorSpaceHolder()
{
    return _colorSpaceHolder;
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color)
{
    setColorSpaceHolder(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color)
{
    _colorSpaceHolder = color;
    if (_inputText.empty())
        Label::setTextColor(_colorSpaceHolder);
}

void TextFieldTTF::setString(const std::string& text)
{
    std::string display;
    if (text.empty()) {
        _inputText.clear();
    } else {
        // text may be _inputText itself, as setSecureTextEntry passes it; assigning a string to
        // itself leaves it intact.
        _inputText = text;
        if (_secureTextEntry) {
            for (size_t i = 0; i < text.size(); ++i)
                display += bulletString;
        } else {
            display = text;
        }
    }
    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
    // Counts characters, not bytes: the bytes 61 C3 A9 count as 2.
    _charCount = utf8CharCount(_inputText);
}

const std::string& TextFieldTTF::getString() const
{
    // The typed text in clear, even while bullets or the placeholder are on screen.
    return _inputText;
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    _placeHolder = text;
    if (_inputText.empty())
        showPlaceHolder();
}

const std::string& TextFieldTTF::getPlaceHolder() const
{
    return _placeHolder;
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (_secureTextEntry == value)
        return;
    _secureTextEntry = value;
    // Setting the same text again rebuilds the display in the new mode.
    setString(_inputText);
}

bool TextFieldTTF::isSecureTextEntry() const
{
    return _secureTextEntry;
}

} // namespace kite
