// The web view stand-in: there is no HTML engine on this platform. Each
// navigation asks the delegate first; a "file:" URL naming an existing file
// finishes, anything else (network URLs, HTML strings, missing files) fails
// with its URL, since nothing is fetched or rendered. Scripts are not run.

#include "kite/platform/NativeWebView.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "kite/platform/FileUtils.h"

namespace kite {

namespace {

const std::string kWebViewFileScheme = "file://";

std::string webViewSchemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return std::string();
    }
    return url.substr(0, colon);
}

// "%20" and its kin back to bytes; a broken escape stays as it is.
std::string webViewPercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

class HeadlessWebView : public NativeWebView
{
public:
    explicit HeadlessWebView(Delegate& delegate)
        : _delegate(delegate)
    {
    }

    void setJavascriptInterfaceScheme(const std::string& scheme) override { _jsScheme = scheme; }

    void loadHTMLString(const std::string& /*html*/, const std::string& baseURL) override
    {
        _exists = true;
        // No engine shows the page: the load of its base fails.
        if (_delegate.onNativeShouldStartLoading(baseURL))
            _delegate.onNativeDidFailLoading(baseURL);
    }

    void loadURL(const std::string& url) override
    {
        _exists = true;
        navigate(url, true);
    }

    void loadFile(const std::string& fullPath) override
    {
        _exists = true;
        navigate(kWebViewFileScheme + fullPath, true);
    }

    void stopLoading() override
    {
        // Loads end within the call that starts them: nothing is pending.
    }

    void reload() override
    {
        if (_exists && _current >= 0)
            navigate(_history[static_cast<size_t>(_current)], false);
    }

    bool canGoBack() const override { return _current > 0; }
    bool canGoForward() const override { return _current >= 0 && _current + 1 < static_cast<int>(_history.size()); }

    void goBack() override
    {
        if (canGoBack())
            step(-1);
    }

    void goForward() override
    {
        if (canGoForward())
            step(1);
    }

    void evaluateJS(const std::string& /*js*/) override { _exists = true; }
    void setScalesPageToFit(bool /*scalesPageToFit*/) override { _exists = true; }

    void setVisible(bool visible) override
    {
        if (_exists)
            _visible = visible;
    }

    void setFrame(const Frame& frame) override
    {
        _exists = true;
        if (frame.x == _frame.x && frame.y == _frame.y && frame.width == _frame.width && frame.height == _frame.height)
            return;
        _frame = frame;
        ++_frameChanges;
    }

    void followLink(const std::string& url) override
    {
        if (_exists)
            navigate(url, true);
    }

    bool exists() const override { return _exists; }
    bool isVisible() const override { return _exists && _visible; }
    Frame getFrame() const override { return _frame; }
    int getFrameChanges() const override { return _frameChanges; }

private:
    // Asks, loads, reports; a finished page joins the history (a new page
    // drops the pages ahead of the current one).
    void navigate(const std::string& url, bool newPage)
    {
        const std::string scheme = webViewSchemeOf(url);
        if (!_jsScheme.empty() && scheme == _jsScheme) {
            _delegate.onNativeJSCallback(url);
            return;
        }
        if (!_delegate.onNativeShouldStartLoading(url))
            return;
        if (!loads(url)) {
            _delegate.onNativeDidFailLoading(url);
            return;
        }
        if (newPage) {
            _history.resize(static_cast<size_t>(_current + 1));
            _history.push_back(url);
            _current = static_cast<int>(_history.size()) - 1;
        }
        _delegate.onNativeDidFinishLoading(url);
    }

    void step(int offset)
    {
        const std::string& url = _history[static_cast<size_t>(_current + offset)];
        if (!_delegate.onNativeShouldStartLoading(url))
            return;
        _current += offset;
        if (loads(url))
            _delegate.onNativeDidFinishLoading(url);
        else
            _delegate.onNativeDidFailLoading(url);
    }

    // Only a local file that exists can be shown.
    static bool loads(const std::string& url)
    {
        if (url.compare(0, kWebViewFileScheme.size(), kWebViewFileScheme) != 0)
            return false;
        const std::string path = webViewPercentDecoded(url.substr(kWebViewFileScheme.size()));
        return !path.empty() && path[0] == '/' && FileUtils::getInstance()->isFileExist(path);
    }

    Delegate& _delegate;
    std::string _jsScheme;
    std::vector<std::string> _history;
    int _current = -1;
    bool _exists = false;
    bool _visible = true;
    Frame _frame;
    int _frameChanges = 0;
};

} // namespace

std::unique_ptr<NativeWebView> makeNativeWebView(NativeWebView::Delegate& delegate)
{
    return std::unique_ptr<NativeWebView>(new HeadlessWebView(delegate));
}

} // namespace kite
