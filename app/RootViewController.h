#pragma once
// The root view controller: holds the GL view and answers the system's
// orientation and status-bar questions. The game runs in landscape or in
// portrait as its configuration says (the landscape flag of "config.json",
// SimpleConfigParser).

#include <optional>

namespace kite {

class KTEAGLView;

class RootViewController
{
public:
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

    RootViewController() = default;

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

private:
    KTEAGLView* _view = nullptr;
    bool _wantsFullScreenLayout = false;
    std::optional<bool> _landscape;
};

} // namespace kite
