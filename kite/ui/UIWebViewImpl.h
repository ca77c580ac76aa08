#pragma once
// The web view widget's platform side: it owns the platform's web view,
// forwards the widget's operations to it, fixes the base URL of HTML
// strings, places the view over the widget's screen rectangle and hands the
// view's reports to the widget's callbacks.

#include <cstdint>
#include <memory>
#include <string>

#include "kite/platform/NativeWebView.h"

namespace kite {
namespace experimental {
namespace ui {

class WebView;

class WebViewImpl : public NativeWebView::Delegate
{
public:
    explicit WebViewImpl(WebView* webView);
    ~WebViewImpl() override;

    // A path not starting with "/" goes under the resource folder; blanks
    // become "%20"; the result ends with "/".
    static std::string getFixedBaseUrl(const std::string& baseURL);

    // Places the view when flags say the transform changed.
    void draw(uint32_t flags);

    NativeWebView& getNativeView() { return *_native; }

    bool onNativeShouldStartLoading(const std::string& url) override;
    void onNativeDidFinishLoading(const std::string& url) override;
    void onNativeDidFailLoading(const std::string& url) override;
    void onNativeJSCallback(const std::string& url) override;

private:
    WebView* _webView;
    std::unique_ptr<NativeWebView> _native;
};

} // namespace ui
} // namespace experimental
} // namespace kite
