#pragma once
// A widget over which the platform's web view is laid, moved to cover the
// widget whenever its transform changes; loads, navigation and JavaScript go
// to the platform view, which reports back through four callbacks. The
// widget draws nothing itself. On Linux the platform view is a stand-in
// without an HTML engine (kite/platform/NativeWebView.h): it renders no
// pages and fetches nothing.

#include <functional>
#include <memory>
#include <string>

#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIWidget.h"

namespace kite {
namespace experimental {
namespace ui {

class WebViewImpl;

class WebView : public kite::ui::Widget
{
public:
    typedef std::function<bool(WebView* sender, const std::string& url)> ShouldStartLoading;
    typedef std::function<void(WebView* sender, const std::string& url)> ktWebViewCallback;

    WebView();
    ~WebView() override;

    static WebView* create();
    // For the object factory: create().
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadHTMLString(const std::string& string, const std::string& baseURL);
    void loadURL(const std::string& url);
    // The name resolved through the search paths; an unknown name loads an
    // empty path, which fails.
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    // An empty should-start callback allows every navigation.
    void setOnShouldStartLoading(const ShouldStartLoading& callback);
    void setOnDidFinishLoading(const ktWebViewCallback& callback);
    void setOnDidFailLoading(const ktWebViewCallback& callback);
    void setOnJSCallback(const ktWebViewCallback& callback);
    ShouldStartLoading getOnShouldStartLoading() const;
    ktWebViewCallback getOnDidFinishLoading() const;
    ktWebViewCallback getOnDidFailLoading() const;
    ktWebViewCallback getOnJSCallback() const;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;

    // This view's own platform side.
    WebViewImpl* getWebViewImpl() const { return _impl.get(); }

protected:
    kite::ui::Widget* createCloneInstance() override;
    void copySpecialProperties(kite::ui::Widget* model) override;

private:
    friend class WebViewImpl;

    ShouldStartLoading _onShouldStartLoading;
    ktWebViewCallback _onDidFinishLoading;
    ktWebViewCallback _onDidFailLoading;
    ktWebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

} // namespace ui
} // namespace experimental
} // namespace kite
