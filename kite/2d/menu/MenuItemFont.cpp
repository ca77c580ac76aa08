// kite::MenuItemFont (declared in MenuItem.h): a label item over a
// system-font kite::Label.
#include "kite/2d/menu/MenuItem.h"

#include <new>

#include "kite/2d/label/Label.h"

namespace kite {

namespace {

int s_defaultFontSize = 32;

// Built on first use, so static initialisers in other source files can read or set the name
// whatever order they run in.
std::string& defaultFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

void MenuItemFont::setFontSize(int size)
{
    s_defaultFontSize = size;
}

int MenuItemFont::getFontSize()
{
    return s_defaultFontSize;
}

void MenuItemFont::setFontName(const std::string& name)
{
    defaultFontName() = name;
}

// Returns a reference to the shared string itself: a caller that holds on to it sees later
// setFontName calls.
const std::string& MenuItemFont::getFontName()
{
    return defaultFontName();
}

MenuItemFont::MenuItemFont()
    : _fontSize(0)
{
}

MenuItemFont::~MenuItemFont() {}

MenuItemFont* MenuItemFont::create(const std::string& text)
{
    return createAutoreleased(new (std::nothrow) MenuItemFont(),
                              [&](MenuItemFont* item) { return item->initWithString(text, ktMenuCallback()); });
}

bool MenuItemFont::initWithString(const std::string& text, const ktMenuCallback& callback)
{
    // Copies the defaults into the item, so a later change of the class-wide values leaves
    // existing items as they are.
    _fontName = defaultFontName();
    _fontSize = s_defaultFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    if (!label)
        return false;
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    // setLabel accepts any node, so the label may not be a Label; then only the stored size
    // changes.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        // Without this rect() would still give the box of the old text size.
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        // A new font changes the text's extent even at the same size, so the item's box is taken
        // again.
        setContentSize(label->getContentSize());
    }
}

} // namespace kite
