#pragma once
// The root view controller: holds the GL view and answers the system's
// orientation and status-bar questions. The game runs in landscape or in
// portrait as its configuration says (the landscape flag of "config.json",
// SimpleConfigParser). Over the game view it carries the store platform's
// login view and user-centre view (exactly one shown after viewDidLoad),
// switched by the store manager's login and logout; this platform draws
// neither: they are kept as the state the scripts and tests can see.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/QZCallBackManager.h"
#include "kite/math/Geometry.h"

namespace kite {

class KTEAGLView;

class RootViewController : public QZCallBackManager::Delegate
{
public:
    // One part of the login or centre view: its frame, whether it is
    // hidden, its image (background or button) and its title or text.
    struct ViewPart
    {
        Rect frame;
        bool hidden = false;
        std::string image;
        std::string title;
    };

    // Interface orientation values and masks of the system.
    enum Orientation
    {
        PORTRAIT = 1,
        PORTRAIT_UPSIDE_DOWN = 2,
        LANDSCAPE_RIGHT = 3,
        LANDSCAPE_LEFT = 4,
    };
    static constexpr unsigned MASK_PORTRAIT = 1u << PORTRAIT;
    static constexpr unsigned MASK_PORTRAIT_UPSIDE_DOWN = 1u << PORTRAIT_UPSIDE_DOWN;
    static constexpr unsigned MASK_LANDSCAPE_RIGHT = 1u << LANDSCAPE_RIGHT;
    static constexpr unsigned MASK_LANDSCAPE_LEFT = 1u << LANDSCAPE_LEFT;

    RootViewController();
    ~RootViewController() override;

    // The view is not owned: the GL view keeps it.
    void setView(KTEAGLView* view) { _view = view; }
    KTEAGLView* getView() const { return _view; }
    void setWantsFullScreenLayout(bool wants) { _wantsFullScreenLayout = wants; }
    bool wantsFullScreenLayout() const { return _wantsFullScreenLayout; }

    // The configuration's landscape flag, unless a flag was set here (a host
    // that decides the orientation itself).
    void setLandscape(bool landscape) { _landscape = landscape; }
    bool isLandscape() const;

    // Landscape: exactly the two landscape orientations; portrait: exactly
    // the two portrait ones.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // Landscape: both landscape masks; portrait: both portrait masks, the
    // same orientations the question above accepts.
    unsigned supportedInterfaceOrientations() const;
    bool shouldAutorotate() const { return isLandscape(); }
    bool prefersStatusBarHidden() const { return true; }
    // Hands the view's new size in pixels to the application.
    void didRotateFromInterfaceOrientation(int fromOrientation);

    // The store manager, whose delegate this controller is.
    QZCallBackManager* manager() const { return _manager.get(); }

    // The views' bounds: the main screen's unless set here.
    void setBounds(const Rect& bounds) { _bounds = bounds; }
    Rect getBounds() const;

    // Builds the login and centre views; the login view is shown.
    void viewDidLoad();
    // Lays the views out, then the scripts' back-to-game handler.
    void viewWillAppear(bool animated);
    void sutUpLoginView();
    void setSameFrame();
    void showLoginAction();
    void showCenterAction();
    void switchLoginBg();
    void switchBGAction();
    void switchChannel() {}
    void autoCheckHandle() {}
    void SDKLoginSuccess() override;
    void SDKLogOut() override;
    void showStaticVersion();
    void showOwnDylibVersion();
    void showActDylibVersion();
    void setUpForDismissKeyboard();
    // Ends editing, so a text field gives up the keyboard.
    void tapAnywhereToDismissKeyboard();

    const ViewPart& loginView() const { return _loginView; }
    const ViewPart& centerView() const { return _centerView; }
    const ViewPart& loginBgImageView() const { return _loginBgImageView; }
    const ViewPart& loginSwitchBgBtn() const { return _loginSwitchBgBtn; }
    const ViewPart& switchChannelBtn() const { return _switchChannelBtn; }
    const ViewPart& loginBtn() const { return _loginBtn; }
    const ViewPart& centerBgImageView() const { return _centerBgImageView; }
    const ViewPart& centerBtn() const { return _centerBtn; }
    const ViewPart& switchBGBtn() const { return _switchBGBtn; }
    const ViewPart& ownDylibVersionLabel() const { return _own_dy_v; }
    const ViewPart& staticVersionLabel() const { return _static_v; }
    const ViewPart& actDylibVersionLabel() const { return _act_dy_v; }

private:
    // Loads the background names ("bg.plist" of the bundle) on first use;
    // advances the index and returns the name there, "" with no names.
    std::string nextBackground(int* index);
    KTEAGLView* _view = nullptr;
    bool _wantsFullScreenLayout = false;
    std::optional<bool> _landscape;
    std::optional<Rect> _bounds;

    std::unique_ptr<QZCallBackManager> _manager;
    ViewPart _loginView, _centerView;
    ViewPart _loginBgImageView, _loginSwitchBgBtn, _switchChannelBtn, _loginBtn;
    ViewPart _centerBgImageView, _centerBtn, _switchBGBtn;
    ViewPart _own_dy_v, _static_v, _act_dy_v;
    std::optional<std::vector<std::string>> _bgSourceArray;
    int _curBGIndex = 0;
    int _curLoginBGIndex = 0;
};

} // namespace kite
