#pragma once
// The pieces a rich text lays out: a run of text in its own font, size,
// colour and opacity; an image file; or any node. Each carries a tag, a
// colour and an opacity. An element built by its constructor alone is not
// initialised, and a rich text refuses it.

#include <cstdint>
#include <string>

#include "kite/base/Ref.h"
#include "kite/base/Types.h"

namespace kite {

class Node;

namespace ui {

class RichElement : public Ref
{
public:
    enum class Type
    {
        TEXT = 0,
        IMAGE = 1,
        CUSTOM = 2
    };

    RichElement();
    ~RichElement() override;

    bool init(int tag, const Color3B& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }
    // True once init ran.
    bool isInitialised() const { return _initialised; }

protected:
    Type _type;
    int _tag;
    Color3B _color;
    uint8_t _opacity;
    bool _initialised;
};

class RichElementText : public RichElement
{
public:
    RichElementText();
    ~RichElementText() override;

    // A new autoreleased element, or null when allocation fails.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize;
};

class RichElementImage : public RichElement
{
public:
    RichElementImage();
    ~RichElementImage() override;

    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

class RichElementCustomNode : public RichElement
{
public:
    RichElementCustomNode();
    // Releases the node.
    ~RichElementCustomNode() override;

    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    // Retains the node; a null node is refused.
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    Node* getCustomNode() const { return _customNode; }

protected:
    Node* _customNode;
};

} // namespace ui
} // namespace kite
