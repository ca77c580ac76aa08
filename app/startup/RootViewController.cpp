/*
 * Answers the orientation questions from one landscape flag and keeps the login and centre views
 * as plain ViewPart records. viewDidLoad builds the parts, then setSameFrame places them from the
 * current bounds; viewWillAppear places them again. The login button positions stand in both
 * sutUpLoginView and setSameFrame, so a change to one needs the same change in the other. The
 * login and logout callbacks flip the two hidden flags in opposite directions.
 */
#include "app/startup/RootViewController.h"

#include "app/platform/QZPlatformManager.h"
#include "app/startup/SimpleConfigParser.h"
#include "kite/director/Director.h"
#include "kite/platform/FileUtils.h"
#include "kite/platform/GLView.h"
#include "app/platform/AppPlatform.h"
#include "app/platform/StorePlatform.h"

namespace kite {

bool RootViewController::isLandscape() const
{
    // The optional tells a flag set to false from one that was never set, so a host can force
    // portrait over the configuration.
    if (_landscape)
        return *_landscape;
    return SimpleConfigParser::getInstance()->isLanscape();
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // A value outside the four orientations gets false in either branch.
    if (isLandscape())
        return orientation == LANDSCAPE_RIGHT || orientation == LANDSCAPE_LEFT;
    return orientation == PORTRAIT || orientation == PORTRAIT_UPSIDE_DOWN;
}

unsigned RootViewController::supportedInterfaceOrientations() const
{
    // The masks hold one bit per orientation value: landscape gives 8 + 16 = 24, portrait 2 + 4 =
    // 6.
    if (isLandscape())
        return MASK_LANDSCAPE_RIGHT | MASK_LANDSCAPE_LEFT;
    return MASK_PORTRAIT | MASK_PORTRAIT_UPSIDE_DOWN;
}

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation)
{
    // The view is asked for at the moment of the call; the old orientation plays no part in the
    // result.
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (!glView)
        return;
    AppPlatform::getInstance()->screenSizeChanged(glView->getEAGLView());
}

// ---------------------------------------------------------------------------
// The store platform's views

namespace {

constexpr float kButtonWidth = 196;
constexpr float kButtonHeight = 54;

// fromBottom runs from the bottom edge to the button's top, so it must exceed the button's height
// to leave a gap. In bounds of 960 x 640, a value of 80 gives x = (960 - 196) / 2 = 382 and y =
// 560; the button ends at 614.
Rect centredButton(const Rect& bounds, float fromBottom)
{
    return Rect((bounds.size.width - kButtonWidth) / 2, bounds.size.height - fromBottom, kButtonWidth, kButtonHeight);
}

// Drops the origin of the bounds, so an offset there does not shift the parts.
Rect fullSize(const Rect& bounds)
{
    return Rect(0, 0, bounds.size.width, bounds.size.height);
}

} // namespace

RootViewController::RootViewController()
    : _manager(new QZCallBackManager())
{
    _manager->setDelegate(this);
}

RootViewController::~RootViewController()
{
    // The destructor's body runs before the members are destroyed, so the manager still exists
    // while the store platform drops it.
    StorePlatform::getInstance()->forgetDelegate(_manager.get());
}

Rect RootViewController::getBounds() const
{
    return _bounds ? *_bounds : AppPlatform::getInstance()->mainScreenBounds();
}

void RootViewController::viewDidLoad()
{
    sutUpLoginView();
    // The centre view: background, user-centre button, background button and the version labels.
    _centerView = ViewPart {fullSize(getBounds()), false, "", ""};
    _centerBgImageView = ViewPart {fullSize(getBounds()), false, "default_bg", ""};
    // The centre buttons start with an empty frame; setSameFrame below gives them their place.
    _centerBtn = ViewPart {Rect(), false, "button", "用户中心"};
    _switchBGBtn = ViewPart {Rect(), false, "button", "换背景"};
    _own_dy_v = ViewPart {};
    _static_v = ViewPart {};
    _act_dy_v = ViewPart {};
    showStaticVersion();
    showOwnDylibVersion();
    // Has to follow the assignments above: each replaces a whole part, its frame included.
    setSameFrame();
    _loginView.hidden = false;
    _centerView.hidden = true;
    setUpForDismissKeyboard();
}

void RootViewController::viewWillAppear(bool animated)
{
    (void)animated;
    setSameFrame();
    QZPlatformManager::getInstance()->backGamePushLua();
}

void RootViewController::sutUpLoginView()
{
    const Rect bounds = fullSize(getBounds());
    _loginView = ViewPart {bounds, false, "", ""};
    _loginBgImageView = ViewPart {bounds, false, "default_bg", ""};
    _loginSwitchBgBtn = ViewPart {centredButton(bounds, 240), false, "button", "换背景"};
    _switchChannelBtn = ViewPart {centredButton(bounds, 160), false, "button", "切换渠道"};
    switchChannel();
    _loginBtn = ViewPart {centredButton(bounds, 80), false, "button", "登录(1.5.7合并16)"};
}

void RootViewController::setSameFrame()
{
    const Rect bounds = fullSize(getBounds());
    _loginView.frame = bounds;
    _centerView.frame = bounds;
    _loginBgImageView.frame = bounds;
    _loginSwitchBgBtn.frame = centredButton(bounds, 240);
    _switchChannelBtn.frame = centredButton(bounds, 160);
    _loginBtn.frame = centredButton(bounds, 80);
    _centerBgImageView.frame = bounds;
    _centerBtn.frame = centredButton(bounds, 80);
    _switchBGBtn.frame = Rect(0, bounds.size.height - 150, 100, 54);
    _own_dy_v.frame = Rect(bounds.size.width - 120, 20, 100, 20);
    // Each label sits 10 below the one before: the first covers y 20 to 40, this one 50 to 70, the
    // next starts at 80. The three lines must keep their order.
    _static_v.frame = Rect(bounds.size.width - 120, _own_dy_v.frame.getMaxY() + 10, 100, 20);
    _act_dy_v.frame = Rect(bounds.size.width - 120, _static_v.frame.getMaxY() + 10, 100, 20);
}

void RootViewController::showLoginAction()
{
    StorePlatform::getInstance()->showSDKCenter();
}

void RootViewController::showCenterAction()
{
    StorePlatform::getInstance()->showSDKCenter();
}

// The login and centre views share the list but pass their own index, so each steps through it
// independently. The index moves before it is read: with three names, a start at 0 gives 1, then
// 2, then 0.
std::string RootViewController::nextBackground(int* index)
{
    // An empty list still counts as loaded, so a missing plist is looked up once and not at each
    // tap.
    if (!_bgSourceArray) {
        _bgSourceArray.emplace();
        const std::string path = FileUtils::getInstance()->fullPathForFilename("bg.plist");
        if (!path.empty())
            for (const Value& name : FileUtils::getInstance()->getValueVectorFromFile(path))
                if (name.getType() == Value::Type::STRING)
                    _bgSourceArray->push_back(name.asString());
    }
    // Also keeps the remainder below from dividing by zero.
    if (_bgSourceArray->empty())
        return "";
    *index = (*index + 1) % int(_bgSourceArray->size());
    return (*_bgSourceArray)[size_t(*index)];
}

void RootViewController::switchLoginBg()
{
    const std::string name = nextBackground(&_curLoginBGIndex);
    // With no name to show, the present image stays.
    if (!name.empty())
        _loginBgImageView.image = name;
}

void RootViewController::switchBGAction()
{
    const std::string name = nextBackground(&_curBGIndex);
    if (!name.empty())
        _centerBgImageView.image = name;
}

void RootViewController::SDKLoginSuccess()
{
    _loginView.hidden = true;
    _centerView.hidden = false;
    // viewDidLoad leaves this label without text; it is filled in at login.
    showActDylibVersion();
}

void RootViewController::SDKLogOut()
{
    _loginView.hidden = false;
    _centerView.hidden = true;
    StorePlatform::getInstance()->showSDKCenter();
}

void RootViewController::showStaticVersion()
{
    // When no version is known the title stays as it was, empty after viewDidLoad.
    if (auto version = StorePlatform::getInstance()->staticLibVersion())
        _static_v.title = "s-v：" + *version;
}

void RootViewController::showOwnDylibVersion()
{
    if (auto version = StorePlatform::getInstance()->ownDylibVersion())
        _own_dy_v.title = "o-v：" + *version;
}

void RootViewController::showActDylibVersion()
{
    if (auto version = StorePlatform::getInstance()->actDylibVersion())
        _act_dy_v.title = "d-v：" + *version;
}

// This platform shows no system keyboard, so no tap has one to dismiss.
void RootViewController::setUpForDismissKeyboard()
{
}

void RootViewController::tapAnywhereToDismissKeyboard()
{
}

} // namespace kite
