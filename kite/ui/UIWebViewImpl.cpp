/*
 * Links one WebView to one native view. Going out, draw turns the widget's screen rectangle into
 * the native frame, and getFixedBaseUrl prepares base URLs. Coming back, the native view calls
 * this object as its delegate, and each report goes to the matching callback with the widget as
 * sender, or is dropped if that callback is empty.
 */
#include "kite/ui/UIWebViewImpl.h"

#include "kite/2d/Node.h"
#include "kite/platform/FileUtils.h"
#include "kite/ui/UIWebView.h"
#include "kite/ui/UIWidgetScreenRect.h"

namespace kite {
namespace experimental {
namespace ui {

WebViewImpl::WebViewImpl(WebView* webView)
    : _webView(webView)
    , _native(makeNativeWebView(*this))
{
}

WebViewImpl::~WebViewImpl() = default;

std::string WebViewImpl::getFixedBaseUrl(const std::string& baseURL)
{
    std::string url;
    if (!baseURL.empty() && baseURL[0] == '/') {
        url = baseURL;
    } else {
        // The bundle's own folder: the empty search path stands for it.
        std::string root = FileUtils::getInstance()->fullPathForFolder("");
        // Dropped so that the join below does not double the slash: "/app/res/" and "web" give
        // "/app/res/web", and the closing slash follows later.
        if (!root.empty() && root.back() == '/')
            root.pop_back();
        url = root + "/" + baseURL;
    }
    std::string fixed;
    // Blanks alone are escaped, so a "%20" already present stays as it is: "/my page" becomes
    // "/my%20page/".
    for (char c : url) {
        if (c == ' ')
            fixed += "%20";
        else
            fixed += c;
    }
    if (fixed.empty() || fixed.back() != '/')
        fixed += '/';
    return fixed;
}

void WebViewImpl::draw(uint32_t flags)
{
    if (!(flags & Node::VISIT_TRANSFORM_DIRTY))
        return;
    const kite::ui::WidgetScreenRect rect = kite::ui::widgetScreenRect(_webView);
    NativeWebView::Frame frame;
    frame.x = rect.left;
    frame.y = rect.top;
    frame.width = rect.width;
    frame.height = rect.height;
    _native->setFrame(frame);
}

bool WebViewImpl::onNativeShouldStartLoading(const std::string& url)
{
    if (!_webView->_onShouldStartLoading)
        return true;
    return _webView->_onShouldStartLoading(_webView, url);
}

void WebViewImpl::onNativeDidFinishLoading(const std::string& url)
{
    if (_webView->_onDidFinishLoading)
        _webView->_onDidFinishLoading(_webView, url);
}

void WebViewImpl::onNativeDidFailLoading(const std::string& url)
{
    if (_webView->_onDidFailLoading)
        _webView->_onDidFailLoading(_webView, url);
}

void WebViewImpl::onNativeJSCallback(const std::string& url)
{
    if (_webView->_onJSCallback)
        _webView->_onJSCallback(_webView, url);
}

} // namespace ui
} // namespace experimental
} // namespace kite
