/*
 * Passes loading, navigation and script calls to the native view owned by the WebViewImpl that the
 * constructor creates. Two arguments are converted on the way: a file name goes through the search
 * paths and a base URL through getFixedBaseUrl. The four callbacks are stored here and read by
 * WebViewImpl when the native view reports back, so nothing is registered with that view. Drawing
 * and visibility go to the base widget first and then to the platform side.
 */
#include "kite/ui/UIWebView.h"

#include <new>

#include "kite/platform/FileUtils.h"
#include "kite/ui/UIWebViewImpl.h"

namespace kite {
namespace experimental {
namespace ui {

ObjectFactory::TInfo WebView::__Type("WebView", &WebView::createInstance);

WebView::WebView()
    : _impl(new WebViewImpl(this))
{
}

WebView::~WebView() = default;

WebView* WebView::create()
{
    return createAutoreleased(new (std::nothrow) WebView(), [](WebView* view) { return view->init(); });
}

Ref* WebView::createInstance()
{
    return create();
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme)
{
    _impl->getNativeView().setJavascriptInterfaceScheme(scheme);
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL)
{
    // The HTML goes through unchanged. An empty base URL is valid too: getFixedBaseUrl turns it
    // into the resource folder with a closing slash.
    _impl->getNativeView().loadHTMLString(string, WebViewImpl::getFixedBaseUrl(baseURL));
}

void WebView::loadURL(const std::string& url)
{
    _impl->getNativeView().loadURL(url);
}

void WebView::loadFile(const std::string& fileName)
{
    _impl->getNativeView().loadFile(FileUtils::getInstance()->fullPathForFilename(fileName));
}

void WebView::stopLoading()
{
    _impl->getNativeView().stopLoading();
}

void WebView::reload()
{
    _impl->getNativeView().reload();
}

bool WebView::canGoBack()
{
    return _impl->getNativeView().canGoBack();
}

bool WebView::canGoForward()
{
    return _impl->getNativeView().canGoForward();
}

void WebView::goBack()
{
    _impl->getNativeView().goBack();
}

void WebView::goForward()
{
    _impl->getNativeView().goForward();
}

void WebView::evaluateJS(const std::string& js)
{
    _impl->getNativeView().evaluateJS(js);
}

void WebView::setScalesPageToFit(bool scalesPageToFit)
{
    _impl->getNativeView().setScalesPageToFit(scalesPageToFit);
}

void WebView::setOnShouldStartLoading(const ShouldStartLoading& callback)
{
    // WebViewImpl looks the callback up at the moment of each report, so a replacement counts from
    // the next report on, even for a load already under way.
    _onShouldStartLoading = callback;
}

void WebView::setOnDidFinishLoading(const ktWebViewCallback& callback)
{
    _onDidFinishLoading = callback;
}

void WebView::setOnDidFailLoading(const ktWebViewCallback& callback)
{
    _onDidFailLoading = callback;
}

void WebView::setOnJSCallback(const ktWebViewCallback& callback)
{
    _onJSCallback = callback;
}

WebView::ShouldStartLoading WebView::getOnShouldStartLoading() const
{
    return _onShouldStartLoading;
}

WebView::ktWebViewCallback WebView::getOnDidFinishLoading() const
{
    return _onDidFinishLoading;
}

WebView::ktWebViewCallback WebView::getOnDidFailLoading() const
{
    return _onDidFailLoading;
}

WebView::ktWebViewCallback WebView::getOnJSCallback() const
{
    return _onJSCallback;
}

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    _impl->draw(flags);
}

void WebView::setVisible(bool visible)
{
    Widget::setVisible(visible);
    // The native view has a visibility of its own, so the widget's flag has to be handed on as
    // well.
    _impl->getNativeView().setVisible(visible);
}

kite::ui::Widget* WebView::createCloneInstance()
{
    return WebView::create();
}

void WebView::copySpecialProperties(kite::ui::Widget* model)
{
    // The clone keeps its own platform view: only the callbacks are shared.
    auto* source = dynamic_cast<WebView*>(model);
    if (!source)
        return;
    // The copies later receive the clone as sender, because the clone's own WebViewImpl passes its
    // own widget.
    _onShouldStartLoading = source->_onShouldStartLoading;
    _onDidFinishLoading = source->_onDidFinishLoading;
    _onDidFailLoading = source->_onDidFailLoading;
    _onJSCallback = source->_onJSCallback;
}

} // namespace ui
} // namespace experimental
} // namespace kite
