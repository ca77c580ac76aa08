#pragma once
// kite::ui::EditBox: a text input that edits through a native text field of
// the platform (EditBoxImpl) instead of drawing its own text while editing.
// It shows a nine-slice background; a touch released on it opens the
// keyboard; while the keyboard would cover it, the GL view slides up. The
// script handler hears "began", "changed" (after each change), and "ended"
// then "return" whenever editing ends. Main thread only.

#include "kite/base/IMEDelegate.h"
#include "kite/base/Types.h"
#include "kite/ui/UIWidget.h"

#include <string>

namespace kite {
namespace ui {

class EditBoxImpl;
class Scale9Sprite;

class EditBox : public Widget, public IMEDelegate
{
public:
    // Scripts pass the numbers.
    enum class InputMode
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    enum class InputFlag
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INTIAL_CAPS_ALL_CHARACTERS = 4,
    };
    enum class KeyboardReturnType
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
    };

    EditBox();
    ~EditBox() override;

    // Autoreleased, or null when the widget or its background cannot be made.
    static EditBox* create(const Size& size, const std::string& normalSprite,
                           TextureResType texType = TextureResType::FILE);
    // The pressed and disabled sprites are not used.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                           Scale9Sprite* disabledSprite = nullptr);

    // False when the widget cannot be made or the background is missing
    // (a null sprite, or a frame name the sprite-frame cache does not hold).
    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalSprite,
                                         TextureResType texType = TextureResType::FILE);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    // Null is ignored.
    void setText(const char* text);
    // "" when there is no text.
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }

    // The platform field gets a font only once it has both a name and a size.
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);

    void setInputMode(InputMode inputMode);
    // Flags add up: a later flag keeps the earlier ones' effects.
    void setInputFlag(InputFlag inputFlag);
    // In UTF-16 code units; negative: no limit.
    void setMaxLength(int maxLength);
    // The value last set, 0 before any.
    int getMaxLength() const { return _maxLength; }
    void setReturnType(KeyboardReturnType returnType);

    // One Lua handler for the text events; 0 = none.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _editBoxHandler; }

    // A touch that ended inside the box opens the keyboard.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    // How far the view was asked to move up at the last keyboard show that
    // concerned this box.
    float getAdjustHeight() const { return _adjustHeight; }
    EditBoxImpl* getImpl() const { return _editBoxImpl; }

    std::string getDescription() const override;
    void setPosition(const Vec2& pos) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

protected:
    void adaptRenderers() override;
    void updatePosition(float dt);

    EditBoxImpl* _editBoxImpl = nullptr;
    Scale9Sprite* _backgroundSprite = nullptr;

    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INTIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;

    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText;
    Color4B _colPlaceHolder;
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    int _editBoxHandler = 0;

private:
    EditBox(const EditBox&) = delete;
    EditBox& operator=(const EditBox&) = delete;
};

} // namespace ui
} // namespace kite
