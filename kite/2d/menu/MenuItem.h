#pragma once
// The touchable children of a kite::Menu. The menu calls `selected` when a
// touch starts on or moves onto an item, `unselected` when it leaves or ends,
// and `activate` when it ends on the item; activation runs the item's
// callback and, for items known to the script engine, sends it a
// menu-clicked event (the Lua engine then calls the item's tap handler with
// the item's tag and the item).
// - MenuItem: state, callback, activation.
// - MenuItemLabel: a label that zooms while pressed and greys out while disabled.
// - MenuItemAtlasFont: a label item on a character map (no behaviour of its own).
// - MenuItemFont: a system-font label item with class-wide font defaults.
// - MenuItemSprite: three image nodes for normal, pressed and disabled.
// - MenuItemImage: the same from image files or sprite frames.
// - MenuItemToggle: cycles through sub-items on each activation.
// Main thread only.

#include <functional>
#include <string>

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"

namespace kite {

class SpriteFrame;

// Called with the item; an empty function means no callback.
typedef std::function<void(Ref*)> ktMenuCallback;

class MenuItem : public Node
{
public:
    ~MenuItem() override;

    // "<MenuItem | tag = %d>"
    std::string getDescription() const override;
    void onExit() override;

    // When enabled: the callback, then the script event. The item stays
    // alive for the whole call even if its callback lets it go.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;

    // Replaces the callback (an empty one removes it).
    void setCallback(const ktMenuCallback& callback);

    // The item's box in its parent's space, without scale or rotation.
    Rect rect() const;

protected:
    MenuItem();

    // What every item kind starts with: centred anchor, the callback,
    // enabled, not selected.
    bool initWithCallback(const ktMenuCallback& callback);

    bool _selected;
    bool _enabled;
    ktMenuCallback _callback;

private:
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
};

class MenuItemLabel : public MenuItem
{
public:
    // Tag of the zoom action run while pressed.
    static const int kZoomActionTag;

    static MenuItemLabel* create(Node* label);

    ~MenuItemLabel() override;

    bool initWithLabel(Node* label, const ktMenuCallback& callback);

    // The label is anchored at its lower left corner and gives the item its
    // size; the previous label is removed with cleanup.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    // Through the label's LabelProtocol (nothing for another kind of node).
    void setString(const std::string& text);

    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    // Snaps back to the rest scale before the callback runs.
    void activate() override;
    // Zoom to 1.2 x the rest scale over 0.1 s; a press that interrupts a
    // running zoom keeps the rest scale it had.
    void selected() override;
    void unselected() override;
    // Disabling greys the item out; enabling restores its previous colour.
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel();

    Color3B _colorBackup;
    float _originalScale;
    Color3B _disabledColor;
    // A child of the item.
    Node* _label;

private:
    MenuItemLabel(const MenuItemLabel&) = delete;
    MenuItemLabel& operator=(const MenuItemLabel&) = delete;
};

// Scripts know this kind by its type; it adds nothing to MenuItemLabel and
// the engine makes none of its own.
class MenuItemAtlasFont : public MenuItemLabel
{
public:
    ~MenuItemAtlasFont() override;

protected:
    MenuItemAtlasFont();

private:
    MenuItemAtlasFont(const MenuItemAtlasFont&) = delete;
    MenuItemAtlasFont& operator=(const MenuItemAtlasFont&) = delete;
};

class MenuItemFont : public MenuItemLabel
{
public:
    // Class-wide defaults, read when an item is made (32, "Marker Felt").
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    static MenuItemFont* create(const std::string& text);

    ~MenuItemFont() override;

    bool initWithString(const std::string& text, const ktMenuCallback& callback);

    // Apply to this item's label only; the item takes the label's new size.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont();

    int _fontSize;
    std::string _fontName;

private:
    MenuItemFont(const MenuItemFont&) = delete;
    MenuItemFont& operator=(const MenuItemFont&) = delete;
};

class MenuItemSprite : public MenuItem
{
public:
    // Child tags of the three images.
    enum : int
    {
        kNormalTag = 1,
        kSelectedTag = 2,
        kDisabledTag = 3,
    };

    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const ktMenuCallback& callback);

    ~MenuItemSprite() override;

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const ktMenuCallback& callback);

    // Each image is a child anchored at its lower left corner; the previous
    // one is removed with cleanup. The normal image gives the item its size.
    // Setting the image a slot already holds, or the normal image into
    // another slot, changes nothing.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite();

    // Disabled with a disabled image: only that one shows; otherwise the normal one.
    virtual void updateImagesVisibility();

    Node* _normalImage;
    Node* _selectedImage;
    Node* _disabledImage;

private:
    MenuItemSprite(const MenuItemSprite&) = delete;
    MenuItemSprite& operator=(const MenuItemSprite&) = delete;
};

class MenuItemImage : public MenuItemSprite
{
public:
    // An item without images; null on failure.
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const ktMenuCallback& callback);

    ~MenuItemImage() override;

    bool init() override;
    // Each non-empty file becomes a sprite; an empty name or a file that
    // cannot be loaded leaves its slot empty.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const ktMenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage();

private:
    MenuItemImage(const MenuItemImage&) = delete;
    MenuItemImage& operator=(const MenuItemImage&) = delete;
};

class MenuItemToggle : public MenuItem
{
public:
    // Child tag of the sub-item on show.
    static const int kCurrentItemTag;
    // The selected index before any sub-item is shown.
    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

    // No sub-items yet: add them, then setSelectedIndex(0).
    static MenuItemToggle* create();

    ~MenuItemToggle() override;

    // `item` (when not null) becomes the first sub-item and is shown.
    bool initWithItem(MenuItem* item);

    // Appends (retained); a null item is refused. The selection is unchanged.
    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    // Replaces the sub-items. The one on show leaves the toggle and nothing
    // is selected: setSelectedIndex shows one of the new sub-items.
    void setSubItems(const Vector<MenuItem*>& items);

    // Shows sub-item `index` in place of the current one and takes its size.
    // An index outside the sub-items is refused: nothing changes.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // The sub-item on show; null when none is.
    MenuItem* getSelectedItem() const;

    // Moves on to the next sub-item (wrapping) before the callback runs.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemToggle();

    unsigned int _selectedIndex;
    Vector<MenuItem*> _subItems;

private:
    MenuItemToggle(const MenuItemToggle&) = delete;
    MenuItemToggle& operator=(const MenuItemToggle&) = delete;
};

} // namespace kite
