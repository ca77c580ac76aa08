#pragma once
// kite::Label: the engine's text node. It shows a UTF-8 text in a TrueType
// font, a bitmap font, a fixed-cell character map or the platform's system
// font. The first three lay the text out from a shared font atlas and draw
// every letter as a quad, one quad batch per atlas page (page 0 in the
// label's own texture atlas, each further page in a child batch node); the
// system font renders the whole text into one texture shown as a child
// sprite. Layout is lazy: setters mark the content dirty and the work runs
// at the next visit, getContentSize, getStringNumLines or getLetter.
// Letters can be taken out as sprites (getLetter) that move, scale and tint
// their own quad. Main thread only.

#include "kite/2d/label/FontAtlas.h"
#include "kite/platform/FontDefinition.h"
#include "kite/2d/label/LabelProtocol.h"
#include "kite/2d/sprite/SpriteBatchNode.h"
#include "kite/2d/label/TTFConfig.h"
#include "kite/base/Types.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/QuadCommand.h"

#include <memory>
#include <string>
#include <vector>

namespace kite {

class EventListenerCustom;
class Sprite;
class Texture2D;

enum class LabelEffect : int32_t
{
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    // Only as an argument of disableEffect.
    ALL = 4,
};

class Label : public SpriteBatchNode, public LabelProtocol
{
public:
    enum class LabelType : int32_t
    {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        SYSTEM_FONT = 3,
    };

    // The size in points at which distance-field atlases are rendered.
    static const int DistanceFieldFontSize = 50;

    // One per laid-out code unit.
    struct LetterInfo
    {
        FontLetterDefinition def;
        // Top-left corner of the letter's image in the label's space, points.
        Vec2 position;
        // The image's size in points.
        Size contentSize;
        // The letter's quad in its page's texture atlas.
        int atlasIndex = 0;
    };

    // ---- creation (autoreleased, or null) ------------------------------------------

    // An empty label, left and top aligned, of the system-font kind.
    static Label* create();
    // Never fails.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null unless the font file exists and can be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const _ttfConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // The text is set by the caller afterwards.
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    ~Label() override;

    // ---- font choice: true on success; on failure the label is reset ------------

    virtual bool setTTFConfig(const _ttfConfig& ttfConfig);
    virtual const _ttfConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);

    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    // Renders the system-font text again at the next layout.
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // Takes one reference of the atlas (a cache reference the caller hands
    // over); the label gives it back through the cache.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelType getLabelType() const { return _currentLabelType; }

    // ---- text and layout ----------------------------------------------------------

    // Invalid UTF-8 keeps the previous laid-out text while getString returns the new one.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    // Length of the laid-out text in UTF-16 code units.
    int getStringLength() const { return static_cast<int>(_utf16Text.length()); }
    // Runs the layout first when it is out of date.
    int getStringNumLines();

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // Wrap width in points; only while no fixed width is set.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // The fixed box, 0 for unbounded; the width is also the wrap width.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }

    // Pixels; overrides the atlas's line height.
    void setLineHeight(float height);
    // 0 while a system-font text sprite is shown.
    float getLineHeight() const;
    // Extra pixels after every letter.
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    // TrueType labels trim the content height to the letters' ink.
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    // ---- effects -------------------------------------------------------------------

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // The blur radius is accepted and not used.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                              const Size& offset = Size(2.0f, -2.0f), int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    // Every effect off.
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currentEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color4F& getShadowColor() const { return _shadowColor4F; }
    int getOutlineSize() const { return _outlineSize; }

    // ---- layout steps -------------------------------------------------------------

    virtual void updateContent();
    // The letter at a code-unit index as a sprite (the same one on every call),
    // or null for an index that has no drawn letter.
    virtual Sprite* getLetter(int letterIndex);
    // Used as given by later system-font rendering.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    virtual void alignText();
    virtual void updateShaderProgram();

    // The sprites of a system-font label (null otherwise or before layout).
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowNode() const { return _shadowNode; }
    // Distance-field node scale; 1 otherwise.
    float getFontScale() const { return _fontScale; }
    bool isDistanceFieldEnabled() const { return _useDistanceField; }
    // Laid-out letter records (tests, the wrappers).
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    int getLetterRecordCount() const { return _letterRecordCount; }
    const std::u16string& getUTF16Text() const { return _utf16Text; }

    // ---- node ------------------------------------------------------------------------

    // "<Label | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    // Other nodes cannot be added to a label.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    RenderCommand* visitPlainLeaf(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool plainLeafVisitsHereNow() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    friend class LabelTextFormatter;

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);

    void updateColor() override;
    // A label of this class alone, with no letter sprites or text sprite
    // among its children and no physics body.
    bool isPlainLeafNow() const override;
    void onDraw(const Mat4& transform, bool transformUpdated);
    // Plain text: one quad command per atlas page, in view space.
    void drawPages(Renderer* renderer, const Mat4& transform, uint32_t flags);
    // The command of one page, ready to add; null when the page draws nothing.
    QuadCommand* preparePageCommand(size_t page, const Mat4& transform, uint32_t flags);
    // Brings the letter sprites' quads up to date (only the drawn letters,
    // tag 0 and up, when taggedOnly).
    void updateLetterTransforms(bool taggedOnly);

    // Default font settings, system-font kind, no atlas, no effects, no children.
    void reset();
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void computeStringNumLines();
    bool computeHorizontalKernings(const std::u16string& stringToRender);
    void updateQuads();
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    // Sets (or drops) the held atlas, giving the previous one back to the cache.
    void releaseAtlas();
    void onFontAtlasPurged(void* atlas);
    void onFontAtlasReset(void* atlas);

    std::string _bmFontPath;
    bool _opacityModifyRGB;
    bool _contentDirty;
    bool _systemFontDirty;
    std::string _systemFont;
    float _systemFontSize;
    LabelType _currentLabelType;
    // Entry 0 is the label itself; the others are its children. Not retained.
    std::vector<SpriteBatchNode*> _batchNodes;
    // One cache reference, or null. After a purge the address stays in
    // _purgedAtlas as an identity only.
    FontAtlas* _fontAtlas;
    FontAtlas* _purgedAtlas;
    std::vector<LetterInfo> _lettersInfo;
    _ttfConfig _fontConfig;
    Sprite* _textSprite;
    FontDefinition _fontDefinition;
    bool _externalDefinition;
    Sprite* _scratchLetter;
    Rect _scratchRect;
    int _letterRecordCount;
    float _additionalKerning;
    float _commonLineHeight;
    bool _lineBreakWithoutSpaces;
    std::unique_ptr<int[]> _horizontalKernings;
    int _horizontalKerningCount;
    float _maxLineWidth;
    Size _labelDimensions;
    float _labelWidth;
    float _labelHeight;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _lineCount;
    std::u16string _utf16Text;
    std::string _utf8Text;
    float _fontScale;
    bool _useDistanceField;
    bool _useA8Shader;

    LabelEffect _currentEffect;
    Color4B _effectColor;
    Color4F _effectColorF;
    int _uniformEffectColor;
    int _uniformTextColor;
    CustomCommand _customCommand;
    // One per atlas page, for plain text (no shadow, no effect), which the
    // renderer merges with other labels of the same page and colour.
    std::vector<std::unique_ptr<QuadCommand>> _pageCommands;

    bool _shadowDirty;
    bool _shadowEnabled;
    Size _shadowOffset;
    int _shadowBlurRadius;
    Mat4 _shadowTransform;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity;
    Sprite* _shadowNode;

    int _outlineSize;
    Color4B _textColor;
    Color4F _textColorF;
    bool _clipEnabled;
    bool _blendFuncDirty;
    bool _lastVisible;

    EventListenerCustom* _purgeListener;
    EventListenerCustom* _resetListener;

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

// The three layout steps a label runs over its own fields.
class LabelTextFormatter
{
public:
    // Places every code unit on its line and sets the content size; false
    // only for an empty text.
    static bool createStringSprites(Label* label);
    // Inserts line feeds so that lines fit the wrap width; always true.
    static bool multilineText(Label* label);
    // Shifts lines for centre and right alignment; always true.
    static bool alignText(Label* label);
};

} // namespace kite
