#pragma once
// kite::NativeWebView: the platform's web view laid over the GL view, as the
// web view widget drives it. Every navigation is first put to the delegate
// (a link to the JavaScript interface scheme goes to the delegate's
// JavaScript callback instead and goes no further), then loaded, then
// reported finished or failed with its URL. The view exists from the first
// call that creates it (placement, loads, evaluation, page fitting); the
// others do nothing before. The platform backend makes it
// (kite/platform/linux/NativeWebViewLinux.cpp: a stand-in without an HTML
// engine that loads only existing local files, fetches nothing from the
// network and runs no script).

#include <memory>
#include <string>

namespace kite {

class NativeWebView
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        // False stops the navigation to url.
        virtual bool onNativeShouldStartLoading(const std::string& url) = 0;
        virtual void onNativeDidFinishLoading(const std::string& url) = 0;
        // url is the one that failed.
        virtual void onNativeDidFailLoading(const std::string& url) = 0;
        virtual void onNativeJSCallback(const std::string& url) = 0;
    };

    struct Frame
    {
        float x = 0, y = 0, width = 0, height = 0;
    };

    virtual ~NativeWebView() = default;

    virtual void setJavascriptInterfaceScheme(const std::string& scheme) = 0;
    // baseURL is already fixed up by the caller.
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void loadURL(const std::string& url) = 0;
    // fullPath: the resolved file, empty when it was not found.
    virtual void loadFile(const std::string& fullPath) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void evaluateJS(const std::string& js) = 0;
    virtual void setScalesPageToFit(bool scalesPageToFit) = 0;
    virtual void setVisible(bool visible) = 0;
    // In view points, the top left corner first; moves the view only when
    // the frame differs from the current one.
    virtual void setFrame(const Frame& frame) = 0;

    // The page's own navigation, as when the user follows a link in it.
    virtual void followLink(const std::string& url) = 0;
    // What the view shows now, for the glue and tests: whether it exists,
    // is shown, its frame and how many times the frame was changed.
    virtual bool exists() const = 0;
    virtual bool isVisible() const = 0;
    virtual Frame getFrame() const = 0;
    virtual int getFrameChanges() const = 0;
};

// The platform's web view, reporting to delegate (which outlives it).
std::unique_ptr<NativeWebView> makeNativeWebView(NativeWebView::Delegate& delegate);

} // namespace kite
