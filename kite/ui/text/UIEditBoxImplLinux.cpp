/*
 * Edits an edit box's text in a NativeTextField and draws everything the user sees with scene
 * nodes on the box. The field owns the text; the nodes are refreshed from it after each change.
 * While the field is hidden, one of two idle labels shows the text or the placeholder.
 * openKeyboard hides both and unhides the field, and a clipped view then mirrors its content and
 * caret until onEndEditing switches back. The field's delegate callbacks drive the editing state
 * and the script events. initWithSize has to run first, since it makes the field and the nodes the
 * other methods work on.
 */
#include "kite/ui/text/UIEditBoxImplLinux.h"

#include "kite/2d/draw/ClippingRectangleNode.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/2d/label/Label.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/StringUtils.h"
#include "kite/director/Director.h"
#include "kite/math/AffineTransform.h"
#include "kite/math/TruncateToRange.h"
#include "kite/platform/GLView.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace kite {
namespace ui {

namespace {

// The labels' inset from the box's left and right edges, in design units.
constexpr float kEditBoxInset = 5.0f;
constexpr int kEditBoxLabelZOrder = 9999;
// U+25CF BLACK CIRCLE, shown in place of hidden text.
const char* const kEditBoxSecureBullet = "\xE2\x97\x8F";
// How the native field draws its placeholder and its caret.
const Color4B kEditBoxFieldPlaceholderColor(178, 178, 178, 255);
const Color4F kEditBoxCaretColor(0.0f, 122.0f / 255.0f, 1.0f, 1.0f);
// Width and gap are both taken off the room for text in refreshFieldView, so the caret still fits
// beside the end of a long line.
constexpr float kEditBoxCaretWidth = 2.0f;
constexpr float kEditBoxCaretGap = 1.0f;
// U+FFFC OBJECT REPLACEMENT CHARACTER, dropped from the text handed out.
const char* const kEditBoxObjectReplacement = "\xEF\xBF\xBC";

// Converts design units to view pixels: multiply by x or y, then add viewportOrigin. The defaults
// change nothing.
struct EditBoxViewScale
{
    float x = 1.0f;
    float y = 1.0f;
    Vec2 viewportOrigin;
};

// Without a director or a GL view the neutral defaults are returned, so sizes and positions can be
// set before a view exists.
EditBoxViewScale editBoxViewScale()
{
    EditBoxViewScale scale;
    Director* director = Director::getInstance();
    if (GLView* view = director ? director->getOpenGLView() : nullptr) {
        scale.x = view->getScaleX();
        scale.y = view->getScaleY();
        scale.viewportOrigin = view->getViewPortRect().origin;
    }
    return scale;
}

// The bullet takes three bytes in UTF-8, so a count of 3 gives a string of nine bytes that shows
// three dots.
std::string editBoxBullets(size_t count)
{
    std::string bullets;
    for (size_t i = 0; i < count; ++i)
        bullets += kEditBoxSecureBullet;
    return bullets;
}

// Code points of UTF-8 text: the bytes that do not continue a sequence.
size_t editBoxCharacterCount(const std::string& text)
{
    // Bytes of the form 10xxxxxx continue a sequence and are skipped: "é€" has 2 + 3 bytes and
    // counts as 2.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The unit of the length limit: "é" counts 1, a character outside the basic plane counts 2. Text
// that cannot be converted counts its bytes instead, which keeps the limit working on malformed
// input.
size_t editBoxUtf16Length(const std::string& text)
{
    std::u16string units;
    return StringUtils::UTF8ToUTF16(text, units) ? units.size() : text.size();
}

} // namespace

// Sets only the back pointer to the box; the field and the nodes come with initWithSize.
EditBoxImpl* __createSystemEditBox(EditBox* editBox)
{
    return new EditBoxImplLinux(editBox);
}

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox)
    : EditBoxImpl(editBox)
{
}

EditBoxImplLinux::~EditBoxImplLinux()
{
    // Detached before the field is destroyed, so its teardown cannot call back into an object that
    // is going away.
    if (_textField)
        _textField->setDelegate(nullptr);
    _textField.reset();

    // A second init replaces this implementation on a box that lives on:
    // what it put on the box goes with it. Without cleanup, as the box's own
    // destruction would leave them, since the box may be going now too (its
    // children are still on it then). A node a script took off the box
    // stays where it is.
    for (Node* node : std::initializer_list<Node*> {_label, _labelPlaceHolder, _fieldView}) {
        if (node && node->getParent() == _editBox)
            _editBox->removeChild(node, false);
    }
    // Gives back the reference taken by retain when each node was made; removeChild above dropped
    // only the box's own.
    for (Node* node : std::initializer_list<Node*> {_label, _labelPlaceHolder, _fieldView, _fieldLabel, _fieldCaret})
        KT_SAFE_RELEASE(node);
}

// The field's frame is in view points, the nodes use design units. With a size of 200 by 45, a
// view scale of 2 and a content factor of 1, the field is 400 by 90 with a 60 point font. Returns
// false, with no labels made, when the field cannot be created.
bool EditBoxImplLinux::initWithSize(const Size& size)
{
    const EditBoxViewScale scale = editBoxViewScale();
    const float factor = NativeTextField::viewContentScaleFactor();
    const Rect frame(0, 0, size.width * scale.x / factor, size.height * scale.y / factor);
    _textField.reset(NativeTextField::create(frame));
    if (!_textField)
        return false;
    _textField->setTextColor(Color4B::WHITE);
    _textField->setFont("", frame.size.height * 2 / 3);
    // Hidden marks the field as idle: refreshInactiveText works only in this state, and
    // refreshFieldView shows nothing in it.
    _textField->setHidden(true);
    _textField->setReturnKeyType(NativeTextField::RETURN_DEFAULT);
    _textField->setDelegate(this);

    // The order matters. refreshFieldView checks for _fieldView and the field but then reads
    // _label unchecked, so the idle labels must exist before the field view does. setContentSize
    // comes last because it places them all.
    initInactiveLabels(size);
    initFieldView();
    setContentSize(size);
    return true;
}

void EditBoxImplLinux::initInactiveLabels(const Size& size)
{
    const std::string fontName = _textField->getFontName();

    _label = Label::create();
    // The extra reference keeps the pointer valid even if a script takes the label off the box.
    // The other nodes are held the same way.
    _label->retain();
    _label->setAnchorPoint(Vec2(0, 0.5f));
    _label->setColor(Color3B::WHITE);
    // A new field is empty, so the text label starts hidden and the placeholder label visible.
    _label->setVisible(false);
    _editBox->addChild(_label, kEditBoxLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->retain();
    _labelPlaceHolder->setAnchorPoint(Vec2(0, 0.5f));
    _labelPlaceHolder->setColor(Color3B::GRAY);
    _editBox->addChild(_labelPlaceHolder, kEditBoxLabelZOrder);

    // Two thirds of the height, so 30 for a box 45 high. The range keeps an extreme height from
    // overflowing the conversion to int.
    const int fontSize = truncateToRange(size.height * 2 / 3, INT_MIN, INT_MAX);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

// Only the clipping node is a child of the box. The label and the caret sit inside it, so they are
// cut to its region and appear and vanish with it.
void EditBoxImplLinux::initFieldView()
{
    _fieldView = ClippingRectangleNode::create();
    _fieldView->retain();
    _fieldView->setVisible(false);
    _editBox->addChild(_fieldView, kEditBoxLabelZOrder);

    _fieldLabel = Label::create();
    _fieldLabel->retain();
    _fieldLabel->setAnchorPoint(Vec2(0, 0.5f));
    _fieldView->addChild(_fieldLabel);

    _fieldCaret = DrawNode::create();
    _fieldCaret->retain();
    _fieldView->addChild(_fieldCaret);
}

// fontSize is in design units and is scaled for the field: 30 with a view scale of 2 and a content
// factor of 1 becomes 60. The refresh is needed because the field view copies its font from
// _label.
void EditBoxImplLinux::setFont(const char* fontName, int fontSize)
{
    const std::string name = fontName ? fontName : "";
    if (_textField) {
        const float points = fontSize * editBoxViewScale().x / NativeTextField::viewContentScaleFactor();
        _textField->setFont(name, points);
    }
    if (_label) {
        _label->setSystemFontName(name);
        _label->setSystemFontSize(static_cast<float>(fontSize));
    }
    refreshFieldView();
}

// _label also serves as the store for the text colour: refreshFieldView reads it back from there.
void EditBoxImplLinux::setFontColor(const Color4B& color)
{
    if (_textField)
        _textField->setTextColor(color);
    if (_label)
        _label->setTextColor(color);
    refreshFieldView();
}

// Affects the idle placeholder only. While the field is shown, its placeholder is drawn in the
// text font and a fixed grey.
void EditBoxImplLinux::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (!_labelPlaceHolder)
        return;
    _labelPlaceHolder->setSystemFontName(fontName ? fontName : "");
    _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplLinux::setPlaceholderFontColor(const Color4B& color)
{
    if (_labelPlaceHolder)
        _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplLinux::setInputMode(EditBox::InputMode inputMode)
{
    if (!_textField)
        return;
    int keyboard = NativeTextField::KEYBOARD_DEFAULT;
    // Scripts may pass a number outside the enumeration; that falls to the default keyboard, as
    // ANY and SINGLE_LINE do.
    switch (static_cast<int>(inputMode)) {
    case 1:
        keyboard = NativeTextField::KEYBOARD_EMAIL_ADDRESS;
        break;
    // NUMERIC and DECIMAL share the decimal pad.
    case 2:
    case 5:
        keyboard = NativeTextField::KEYBOARD_DECIMAL_PAD;
        break;
    case 3:
        keyboard = NativeTextField::KEYBOARD_PHONE_PAD;
        break;
    case 4:
        keyboard = NativeTextField::KEYBOARD_URL;
        break;
    default:
        break;
    }
    _textField->setKeyboardType(keyboard);
}

void EditBoxImplLinux::setInputFlag(EditBox::InputFlag inputFlag)
{
    if (!_textField)
        return;
    switch (static_cast<int>(inputFlag)) {
    case 0:
        _textField->setSecureTextEntry(true);
        // Only this flag changes how the text is drawn, so only it needs a refresh.
        refreshFieldView();
        break;
    case 1:
        _textField->setAutocorrectionDisabled(true);
        break;
    case 2:
        // This case and the next two write the same field setting, so among them the last one set
        // counts.
        _textField->setAutocapitalizationType(NativeTextField::CAPITALIZE_WORDS);
        break;
    case 3:
        _textField->setAutocapitalizationType(NativeTextField::CAPITALIZE_SENTENCES);
        break;
    case 4:
        _textField->setAutocapitalizationType(NativeTextField::CAPITALIZE_ALL_CHARACTERS);
        break;
    default:
        break;
    }
}

// Checked only when the user changes the text; what the field already holds is not shortened.
void EditBoxImplLinux::setMaxLength(int maxLength)
{
    _maxTextLength = maxLength;
}

void EditBoxImplLinux::setReturnType(EditBox::KeyboardReturnType returnType)
{
    if (!_textField)
        return;
    int key = NativeTextField::RETURN_DEFAULT;
    switch (static_cast<int>(returnType)) {
    case 1:
        key = NativeTextField::RETURN_DONE;
        break;
    case 2:
        key = NativeTextField::RETURN_SEND;
        break;
    case 3:
        key = NativeTextField::RETURN_SEARCH;
        break;
    case 4:
        key = NativeTextField::RETURN_GO;
        break;
    default:
        break;
    }
    _textField->setReturnKeyType(key);
}

// Text equal to the field's is not written again, but the nodes are still refreshed. Of the two
// refreshes, the first acts only while the field is hidden and the second draws only while it is
// not.
void EditBoxImplLinux::setText(const char* text)
{
    if (!_textField || !text)
        return;
    if (_textField->getText() != text)
        _textField->setText(text);
    refreshInactiveText();
    refreshFieldView();
}

// The pointer refers to _textCache and holds until the next call or until this object goes. Null
// means there is no field, which EditBox::getText turns into an empty string.
const char* EditBoxImplLinux::getText()
{
    if (!_textField)
        return nullptr;
    _textCache = _textField->getText();
    const std::string drop = kEditBoxObjectReplacement;
    // The search resumes at the same index because erasing moves the rest of the text down to it,
    // so two marks in a row are both found.
    for (size_t at = _textCache.find(drop); at != std::string::npos; at = _textCache.find(drop, at))
        _textCache.erase(at, drop.size());
    return _textCache.c_str();
}

void EditBoxImplLinux::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    if (_textField)
        _textField->setPlaceholder(text);
    if (_labelPlaceHolder)
        _labelPlaceHolder->setString(text);
    refreshFieldView();
}

// Each box may receive the keyboard notices, so a rise is accepted only from the one being edited.
// A negative distance passes regardless, since editing may have ended before the keyboard hides.
// The zero from a box that never rose is not negative and is dropped.
void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance)
{
    if (_editState || distance < 0.0f)
        NativeTextField::slideView(duration, distance);
}

// Both idle labels give way to the field view. The field is unhidden and added to the view before
// the refresh, which draws nothing unless both hold.
void EditBoxImplLinux::openKeyboard()
{
    if (!_textField)
        return;
    if (_label)
        _label->setVisible(false);
    if (_labelPlaceHolder)
        _labelPlaceHolder->setVisible(false);
    _textField->setHidden(false);
    _textField->addToView();
    _textField->becomeFirstResponder();
    refreshFieldView();
}

// Focus is given up while the field is still in the view. The script handler may release the box
// during that call; the deferred release in textFieldShouldEndEditing keeps this object valid for
// the lines after it.
void EditBoxImplLinux::closeKeyboard()
{
    if (!_textField)
        return;
    _textField->resignFirstResponder();
    _textField->removeFromView();
    refreshFieldView();
}

// pos is only remembered, for setAnchorPoint to replay. The placement itself comes from the box's
// world transform.
void EditBoxImplLinux::setPosition(const Vec2& pos)
{
    _position = pos;
    adjustTextFieldPosition();
}

// Nothing to do for the nodes: they are children of the box and follow its visibility.
void EditBoxImplLinux::setVisible(bool visible)
{
    (void)visible;
}

// The labels are anchored at the middle of their left edge, so this puts them at the inset,
// centred vertically. Only the size of the field's frame changes here; its origin belongs to
// adjustTextFieldPosition.
void EditBoxImplLinux::setContentSize(const Size& size)
{
    _contentSize = size;
    if (_label)
        _label->setPosition(Vec2(kEditBoxInset, size.height / 2));
    if (_labelPlaceHolder)
        _labelPlaceHolder->setPosition(Vec2(kEditBoxInset, size.height / 2));
    if (_textField) {
        const EditBoxViewScale scale = editBoxViewScale();
        const float factor = NativeTextField::viewContentScaleFactor();
        Rect frame = _textField->getFrame();
        frame.size = Size(size.width * scale.x / factor, size.height * scale.y / factor);
        _textField->setFrame(frame);
    }
    refreshFieldView();
}

void EditBoxImplLinux::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

// Catches moves that do not come through setPosition, such as a parent being scrolled.
void EditBoxImplLinux::updatePosition(float dt)
{
    (void)dt;
    if (_textField)
        adjustTextFieldPosition();
}

void EditBoxImplLinux::visit() {}

// Inside the scene the world transform is complete, so the field can be placed properly. The idle
// label's text is renewed without touching which label is visible.
void EditBoxImplLinux::onEnter()
{
    adjustTextFieldPosition();
    if (const char* text = getText())
        setInactiveText(text);
}

// Puts the field over the box. Design y grows upwards and the field's y downwards, so the top edge
// is taken and subtracted from the view height. With a scale of 2, a factor of 1, no viewport
// offset and a view 1200 high, a box 45 high at (100, 200) has its top at 245 and the field goes
// to (200, 1200 - 490 = 710).
void EditBoxImplLinux::adjustTextFieldPosition()
{
    if (!_textField)
        return;
    const Size size = _editBox->getContentSize();
    const Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height), _editBox->nodeToWorldTransform());
    const Vec2 designTopLeft(rect.origin.x, rect.origin.y + rect.size.height);
    const EditBoxViewScale scale = editBoxViewScale();
    const float factor = NativeTextField::viewContentScaleFactor();
    const float viewHeight = static_cast<float>(NativeTextField::viewHeight());
    Rect frame = _textField->getFrame();
    frame.origin.x = (designTopLeft.x * scale.x + scale.viewportOrigin.x) / factor;
    frame.origin.y = (viewHeight - (designTopLeft.y * scale.y + scale.viewportOrigin.y)) / factor;
    _textField->setFrame(frame);
}

void EditBoxImplLinux::setInactiveText(const char* text)
{
    if (!_label || !_textField)
        return;
    if (_textField->isSecureTextEntry()) {
        _label->setString(editBoxBullets(text ? std::char_traits<char>::length(text) : 0));
    } else {
        _label->setString(getText());
    }
    const float maxWidth = _editBox->getContentSize().width - 2 * kEditBoxInset;
    const Size labelSize = _label->getContentSize();
    // A box 200 wide leaves 190 between the insets. A wider label is held to that width at its
    // present height, so it does not grow past the box.
    if (labelSize.width > maxWidth)
        _label->setDimensions(maxWidth, labelSize.height);
}

// Redraws the scene's copy of the native field from scratch. Each method that changes the text,
// font, colour, size or editing state calls it, so nothing has to be updated piece by piece.
void EditBoxImplLinux::refreshFieldView()
{
    if (!_fieldView || !_textField)
        return;
    const bool shown = _textField->isInView() && !_textField->isHidden();
    _fieldView->setVisible(shown);
    if (!shown)
        return;

    // As a native field draws: the text in the field's font and colour (a
    // dot a character when secure), or the placeholder in grey, inset like
    // the idle labels and cut to the rectangle between the insets.
    const std::string text = getText();
    _fieldLabel->setSystemFontName(_label->getSystemFontName());
    _fieldLabel->setSystemFontSize(_label->getSystemFontSize());
    if (text.empty()) {
        _fieldLabel->setTextColor(kEditBoxFieldPlaceholderColor);
        _fieldLabel->setString(_textField->getPlaceholder());
    } else {
        _fieldLabel->setTextColor(_label->getTextColor());
        _fieldLabel->setString(_textField->isSecureTextEntry() ? editBoxBullets(editBoxCharacterCount(text)) : text);
    }
    const float middle = _contentSize.height / 2;
    // The placeholder counts as zero width, so the caret stands at its start, where typing will
    // begin.
    const float textWidth = text.empty() ? 0.0f : _fieldLabel->getContentSize().width;
    // One line: a text longer than the room runs out on the left, so that its
    // end and the caret stay in sight.
    const float room = _contentSize.width - 2 * kEditBoxInset - kEditBoxCaretGap - kEditBoxCaretWidth;
    // In a box 200 wide the room is 200 - 10 - 1 - 2 = 187. A text 250 wide starts at 5 - 63 =
    // -58, its caret runs from 193 to 195, and 195 is exactly the right edge of the clipping
    // region. A text that fits starts at 5.
    const float textX = kEditBoxInset + std::min(0.0f, room - textWidth);
    _fieldLabel->setPosition(Vec2(textX, middle));
    // A box narrower than both insets gets an empty region instead of a negative width.
    _fieldView->setClippingRegion(Rect(kEditBoxInset, 0, std::max(0.0f, _contentSize.width - 2 * kEditBoxInset),
                                       _contentSize.height));

    // Shapes add up in a draw node, so the old caret is wiped before a new one is drawn, or left
    // out when editing has ended.
    _fieldCaret->clear();
    if (_editState) {
        const float caretX = textX + textWidth + kEditBoxCaretGap;
        // A font size of 30 in a box 45 high gives a half height of min(18, 22.5) = 18, so the
        // caret is 36 tall and never leaves the box.
        const float halfHeight = std::min(_label->getSystemFontSize() * 0.6f, middle);
        _fieldCaret->drawSolidRect(Vec2(caretX, middle - halfHeight), Vec2(caretX + kEditBoxCaretWidth, middle + halfHeight),
                                   kEditBoxCaretColor);
    }
}

// Does nothing while the field is unhidden, so a setText during editing cannot bring the idle
// labels up behind it. Otherwise exactly one of the two labels ends up visible.
void EditBoxImplLinux::refreshInactiveText()
{
    if (!_textField || !_textField->isHidden())
        return;
    const char* text = getText();
    setInactiveText(text);
    const bool empty = !text || !*text;
    _label->setVisible(!empty);
    _labelPlaceHolder->setVisible(empty);
}

// Switches back to the idle labels. The field is hidden before the refresh, which then takes the
// field view away. The text is read again here, so whatever a script set in its "ended" or
// "return" handler is what gets shown.
void EditBoxImplLinux::onEndEditing()
{
    if (!_textField)
        return;
    _textField->setHidden(true);
    refreshFieldView();
    const char* text = getText();
    if (text && *text) {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text);
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

bool EditBoxImplLinux::textFieldShouldBeginEditing(NativeTextField* field)
{
    (void)field;
    // Set before the refresh, which draws the caret only in this state, and before the reposted
    // notice, whose slide it lets through.
    _editState = true;
    refreshFieldView();
    // Another box had the keyboard: once this one has it, every box hears
    // the show notice again and the view slides for this one.
    if (NativeTextField::isKeyboardShown()) {
        // Deferred, so that the notice goes out after this field has taken the keyboard. The
        // function captures nothing and so does not depend on this box still being there.
        if (Director* director = Director::getInstance())
            director->getScheduler()->performFunctionInKiteThread([] { NativeTextField::repostKeyboardShow(); });
    }
    sendScriptEvent("began");
    return true;
}

bool EditBoxImplLinux::textFieldShouldChangeCharacters(NativeTextField* field, size_t location, size_t length,
                                                       const std::string& replacement)
{
    (void)location;
    // Leaving early for a negative limit also keeps it out of the cast to size_t below, where it
    // would become a huge number.
    if (_maxTextLength < 0)
        return true;
    // With a limit of 10 and 8 units of text, replacing 2 units by 4 gives 10 and is allowed;
    // replacing them by 5 gives 11 and is refused.
    const size_t current = editBoxUtf16Length(field->getText());
    const size_t added = editBoxUtf16Length(replacement);
    // A change that does not lengthen the text is always allowed, so that a
    // text longer than the limit (set by the game) can still be shortened.
    // The field keeps the range inside the text, so length <= current.
    return added <= length || current - length + added <= static_cast<size_t>(_maxTextLength);
}

void EditBoxImplLinux::textFieldTextChanged(NativeTextField* field)
{
    (void)field;
    // The drawing is brought up to date before the script runs, since its handler may set the text
    // itself.
    refreshFieldView();
    sendScriptEvent("changed");
}

// The return key ends editing. Giving up focus is enough, as the closing events are sent from
// textFieldShouldEndEditing.
bool EditBoxImplLinux::textFieldShouldReturn(NativeTextField* field)
{
    field->resignFirstResponder();
    return false;
}

bool EditBoxImplLinux::textFieldShouldEndEditing(NativeTextField* field)
{
    (void)field;
    // Cleared first, so the refresh removes the caret and a later request to raise the view is no
    // longer accepted from this box.
    _editState = false;
    refreshFieldView();
    // A handler may release the box: keep it (and so this half, which the
    // field is still calling) until the frame's autorelease pool drains.
    _editBox->retain();
    refreshInactiveText();
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // Runs after both events, so the idle labels reflect changes made by the handlers.
    onEndEditing();
    _editBox->autorelease();
    return true;
}

void EditBoxImplLinux::sendScriptEvent(const char* eventName)
{
    // Read anew for each event, so a handler that unregisters itself on "ended" does not get
    // "return".
    const int handler = _editBox->getScriptEditBoxHandler();
    if (handler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    ScriptCommonData data(handler, eventName, _editBox, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

} // namespace ui
} // namespace kite
