/*
 * Implements the clickable items of a menu: a base that holds the callback and two flags, and
 * variants that show their state by zooming a label, by switching between up to three images, or
 * by passing it on to one of several sub-items. A menu calls selected when the finger arrives,
 * unselected when it leaves or lifts, and then activate, which ends in the base class where the
 * callback and the script engine are told. Labels, images and the sub-item on show are children of
 * the item, and the item's content size follows them, which also sets the area that reacts to
 * touches.
 */
#include "kite/2d/menu/MenuItem.h"

#include <new>

#include "kite/2d/label/LabelProtocol.h"
#include "kite/2d/actions/interval/ScaleTo.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/base/Log.h"
#include "kite/base/ScriptSupport.h"
#include "kite/base/StringUtils.h"

namespace kite {

namespace {

const float kZoomDuration = 0.1f;
const float kZoomFactor = 1.2f;

// Runs init on a new item: autoreleased on success, null otherwise.
template <class T, class Init>
T* made(T* item, Init init)
{
    // An item that fails init is in no autorelease pool yet, so it is deleted directly. Deleting
    // null does nothing, which covers a failed allocation.
    if (item && init(item)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

} // namespace

// ---- MenuItem ------------------------------------------------------------------------------------

MenuItem::MenuItem()
    : _selected(false)
    , _enabled(false)
{
}

MenuItem::~MenuItem() {}

bool MenuItem::initWithCallback(const ktMenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    // An item is disabled until this has run. The flag is written directly because setEnabled is
    // overridden to change colours, images or sub-items, which the derived inits have not set up
    // at this point.
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

void MenuItem::onExit()
{
    Node::onExit();
}

void MenuItem::activate()
{
    if (!_enabled)
        return;
    // The callback may remove and release this item, yet members are read after it, so the item
    // holds itself until the script event has been sent.
    retain();
    if (_callback)
        _callback(this);
    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            ScriptObjectData data(this);
            ScriptEvent event(kMenuClickedEvent, &data);
            engine->sendEvent(&event);
        }
    }
    release();
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

bool MenuItem::isEnabled() const
{
    return _enabled;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

bool MenuItem::isSelected() const
{
    return _selected;
}

void MenuItem::setCallback(const ktMenuCallback& callback)
{
    _callback = callback;
}

Rect MenuItem::rect() const
{
    // The box in the parent's coordinates, without scale or rotation. Position 100,50 with size 40
    // x 20 and the middle anchor gives the origin 80,40.
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

// ---- MenuItemLabel ---------------------------------------------------------------------------------

const int MenuItemLabel::kZoomActionTag = static_cast<int>(0xc0c05002u);

MenuItemLabel::MenuItemLabel()
    : _colorBackup(Color3B::WHITE)
    , _originalScale(1.0f)
    , _disabledColor(126, 126, 126)
    , _label(nullptr)
{
}

MenuItemLabel::~MenuItemLabel() {}

MenuItemAtlasFont::MenuItemAtlasFont() {}

MenuItemAtlasFont::~MenuItemAtlasFont() {}

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return made(new (std::nothrow) MenuItemLabel(),
                [label](MenuItemLabel* item) { return item->initWithLabel(label, ktMenuCallback()); });
}

bool MenuItemLabel::initWithLabel(Node* label, const ktMenuCallback& callback)
{
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    // The colours that setEnabled puts on the item reach the label through this.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    // Setting the same label again has to stop here, or it would be removed below as the old one.
    if (label == _label)
        return;
    if (label) {
        addChild(label);
        // With its anchor in the corner, the label fills the item's box from 0,0. A null label
        // skips this block, so the item keeps its previous size.
        label->setAnchorPoint(Vec2(0, 0));
        setContentSize(label->getContentSize());
    }
    if (_label)
        removeChild(_label, true);
    _label = label;
}

void MenuItemLabel::setString(const std::string& text)
{
    // The cast gives null both for a missing label and for a node that cannot take text; in either
    // case the call has no effect.
    auto* protocol = dynamic_cast<LabelProtocol*>(_label);
    if (!protocol)
        return;
    protocol->setString(text);
    // A new text changes the label's size, and the touch area has to follow it.
    setContentSize(_label->getContentSize());
}

void MenuItemLabel::activate()
{
    if (!_enabled)
        return;
    // The menu calls unselected just before this, which starts the shrinking zoom. It is cut off
    // here and the scale set at once, so the callback sees the item at its normal size. Other
    // actions running on the item are stopped as well.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected()
{
    if (!_enabled)
        return;
    MenuItem::selected();
    // The scale is recorded only when no zoom is running, since halfway through one it is an
    // in-between value. If an item of scale 1 is selected again at 1.1 while shrinking, the target
    // stays 1.2 and does not become 1.32.
    if (Action* running = getActionByTag(kZoomActionTag))
        stopAction(running);
    else
        _originalScale = getScale();
    Action* zoom = ScaleTo::create(kZoomDuration, _originalScale * kZoomFactor);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::unselected()
{
    if (!_enabled)
        return;
    MenuItem::unselected();
    // The growing zoom must go first, or two actions would drive the scale at once. The new one
    // starts from whatever scale has been reached.
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(kZoomDuration, _originalScale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // Only a real change may touch the backup: disabling twice would otherwise save the disabled
    // colour, and enabling could not bring the real one back.
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemSprite --------------------------------------------------------------------------------

MenuItemSprite::MenuItemSprite()
    : _normalImage(nullptr)
    , _selectedImage(nullptr)
    , _disabledImage(nullptr)
{
}

MenuItemSprite::~MenuItemSprite() {}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, ktMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const ktMenuCallback& callback)
{
    return made(new (std::nothrow) MenuItemSprite(), [&](MenuItemSprite* item) {
        return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
    });
}

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const ktMenuCallback& callback)
{
    initWithCallback(callback);
    // The normal image goes in first because the other two setters compare against it and ignore a
    // node that already serves as the normal image.
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage)
        return;
    if (image) {
        // The new image is added before the old one is removed; the tag alone therefore does not
        // tell them apart for a moment, and the removal goes by pointer.
        addChild(image, 0, kNormalTag);
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_normalImage)
        removeChild(_normalImage, true);
    _normalImage = image;
    // The normal image alone determines the item's size; the selected and disabled images never
    // change it. Null empties the slot and keeps the last size.
    if (image)
        setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    // The slot's own image again would be removed as the old one.
    if (image == _normalImage || image == _selectedImage)
        return;
    if (image) {
        addChild(image, 0, kSelectedTag);
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_selectedImage)
        removeChild(_selectedImage, true);
    _selectedImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    // A node already used as the normal image is a child and cannot be added a second time.
    // Without a disabled image, the normal one stays visible while the item is disabled.
    if (image == _normalImage || image == _disabledImage)
        return;
    if (image) {
        addChild(image, 0, kDisabledTag);
        image->setAnchorPoint(Vec2(0, 0));
    }
    if (_disabledImage)
        removeChild(_disabledImage, true);
    _disabledImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    // Without a normal image only the flag changes and no image is switched.
    if (!_normalImage)
        return;
    if (_disabledImage)
        _disabledImage->setVisible(false);
    // The normal image is hidden only when there is another to take its place, so the item does
    // not vanish while it is pressed.
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (!_normalImage)
        return;
    _normalImage->setVisible(true);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // A repeated value must not reach updateImagesVisibility, which would hide the selected image
    // of an item that is being pressed.
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility()
{
    // Shows the resting state: the disabled image if the item is disabled and has one, otherwise
    // the normal image. The selected image is hidden in both cases, so changing an image during a
    // touch ends the visible highlight, though the _selected flag stays as it was.
    const bool showDisabled = !_enabled && _disabledImage;
    if (_normalImage)
        _normalImage->setVisible(!showDisabled);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(showDisabled);
}

// ---- MenuItemImage ---------------------------------------------------------------------------------

MenuItemImage::MenuItemImage() {}

MenuItemImage::~MenuItemImage() {}

MenuItemImage* MenuItemImage::create()
{
    return made(new (std::nothrow) MenuItemImage(), [](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, "", ktMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, ktMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ktMenuCallback& callback)
{
    return made(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

bool MenuItemImage::init()
{
    return initWithNormalImage("", "", "", ktMenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ktMenuCallback& callback)
{
    // An empty name leaves its slot empty, and initWithNormalSprite accepts that for all three, so
    // init() can build an item without images that are set later.
    auto spriteOf = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
    Node* normal = spriteOf(normalImage);
    Node* selected = spriteOf(selectedImage);
    Node* disabled = spriteOf(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // Each call makes a new sprite, so even the same frame passes the setter's equality test and
    // replaces the old child.
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ---- MenuItemToggle --------------------------------------------------------------------------------

const int MenuItemToggle::kCurrentItemTag = static_cast<int>(0xc0c05001u);

MenuItemToggle::MenuItemToggle()
    : _selectedIndex(kNoIndex)
{
}

MenuItemToggle::~MenuItemToggle()
{
    // Sub-items not on show hold actions and timers of their own.
    for (MenuItem* item : _subItems)
        item->cleanup();
}

MenuItemToggle* MenuItemToggle::create()
{
    return made(new (std::nothrow) MenuItemToggle(), [](MenuItemToggle* item) { return item->initWithItem(nullptr); });
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    initWithCallback(ktMenuCallback());
    if (item)
        _subItems.pushBack(item);
    // The index is reset so that the next call does not take 0 for the current index and return
    // early. With a null item the list is empty and no index is selected.
    _selectedIndex = kNoIndex;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    if (!item) {
        log("MenuItemToggle: a null sub-item is refused");
        return;
    }
    // Adding only extends the list. The first sub-item of an empty toggle is not shown until
    // setSelectedIndex or activate picks it.
    _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    // The child on show may be absent from the new list, so it is taken off first. Afterwards
    // nothing is shown until an index is selected.
    if (Node* current = getChildByTag(kCurrentItemTag))
        removeChild(current, false);
    _selectedIndex = kNoIndex;
    _subItems = items;
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || _subItems.empty())
        return;
    if (index >= static_cast<unsigned int>(_subItems.size())) {
        log("MenuItemToggle: index %u is outside the %ld sub-items", index, _subItems.size());
        return;
    }
    _selectedIndex = index;
    // Removed without cleanup, because the sub-item stays in the list and may be shown again with
    // its actions and timers intact.
    if (Node* current = getChildByTag(kCurrentItemTag))
        removeChild(current, false);
    MenuItem* item = _subItems.at(index);
    addChild(item, 0, kCurrentItemTag);
    const Size size = item->getContentSize();
    setContentSize(size);
    // A sub-item is anchored at its middle, so half the size makes it fill the toggle exactly: 60
    // x 20 is placed at 30,10.
    item->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem() const
{
    // This also covers kNoIndex and an empty list, so selected and unselected need only a null
    // check.
    if (_selectedIndex >= static_cast<unsigned int>(_subItems.size()))
        return nullptr;
    return _subItems.at(_selectedIndex);
}

void MenuItemToggle::activate()
{
    if (!_enabled)
        return;
    // With no sub-items there is nothing to move on to (and nothing to divide by).
    if (!_subItems.empty())
        setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem())
        item->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    // Hidden sub-items are switched too, so whichever is shown next matches the toggle.
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

} // namespace kite
