#pragma once
// Sends synthetic X events (the left button, pointer motion, keys, the
// window manager's close request) to one window, resizes or destroys it or
// its owner's connection as another client may, and reads what it shows:
// over the connection of the window's owner in the same process, or over a
// connection of its own to a window of another process, found by its name.
// libX11 is loaded at run time, as the engine loads it. Xlib's macros leak:
// a test file that includes this stays out of the unity batches.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kite {
namespace test {

class XEventSender
{
public:
    // Events to a window over a connection someone else owns.
    XEventSender(Display* display, Window window)
        : _display(display)
        , _window(window)
    {
        load();
    }
    ~XEventSender()
    {
        if (_ownConnection && _display)
            _close(_display);
    }
    XEventSender(const XEventSender&) = delete;
    XEventSender& operator=(const XEventSender&) = delete;

    // Connects to the display and waits up to timeoutMs for a top-level
    // window of that name; null when none shows.
    static std::unique_ptr<XEventSender> connect(const std::string& displayName, const std::string& windowName,
                                                 int timeoutMs = 10000)
    {
        std::unique_ptr<XEventSender> sender(new XEventSender(nullptr, 0));
        if (!sender->_open || !sender->ok())
            return nullptr;
        sender->_display = sender->_open(displayName.c_str());
        if (!sender->_display)
            return nullptr;
        sender->_ownConnection = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!(sender->_window = sender->findTopLevel(windowName))) {
            if (std::chrono::steady_clock::now() > deadline)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return sender;
    }

    bool ok() const { return _send && _keycode && _flush && _internAtom && _destroy && _killClient && _resize; }
    Window window() const { return _window; }

    void button(int type, int x, int y)
    {
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = _display;
        e.xbutton.window = _window;
        e.xbutton.button = Button1;
        e.xbutton.x = x;
        e.xbutton.y = y;
        send(e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
    // A press and a release at one place.
    void click(int x, int y)
    {
        button(ButtonPress, x, y);
        button(ButtonRelease, x, y);
    }
    void motion(int x, int y)
    {
        XEvent e {};
        e.xmotion.type = MotionNotify;
        e.xmotion.display = _display;
        e.xmotion.window = _window;
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = Button1Mask;
        send(e, PointerMotionMask);
    }
    void key(KeySym keysym)
    {
        XEvent e {};
        e.xkey.type = KeyPress;
        e.xkey.display = _display;
        e.xkey.window = _window;
        e.xkey.keycode = _keycode(_display, keysym);
        send(e, KeyPressMask);
    }
    // What a window manager sends when the user closes the window.
    void requestClose()
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = _display;
        e.xclient.window = _window;
        e.xclient.message_type = _internAtom(_display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(_internAtom(_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        send(e, NoEventMask);
    }
    // Destroys the window, as another client may.
    void destroyWindow()
    {
        _destroy(_display, _window);
        _flush(_display, False);
    }
    // Has the server close the connection of the window's owner (what
    // xkill and xdotool's windowkill do).
    void killOwner()
    {
        _killClient(_display, _window);
        _flush(_display, False);
    }
    // Resizes the window, as the user, a window manager or another client
    // may.
    void resize(int width, int height)
    {
        _resize(_display, _window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        _flush(_display, False);
    }
    // What the window shows from its top-left corner, as RGB, top row
    // first; empty when it cannot be read.
    std::vector<uint8_t> pixels(int width, int height) const { return pixelsOf(_display, _window, width, height); }
    static std::vector<uint8_t> pixelsOf(Display* display, Window window, int width, int height)
    {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        auto getImage = lib ? reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
                            dlsym(lib, "XGetImage"))
                            : nullptr;
        std::vector<uint8_t> rgb;
        XImage* image = getImage ? getImage(display, window, 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), ~0ul, ZPixmap)
                                 : nullptr;
        if (!image)
            return rgb;
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<uint8_t>((pixel >> shift) & mask);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                rgb.push_back(channel(pixel, image->red_mask));
                rgb.push_back(channel(pixel, image->green_mask));
                rgb.push_back(channel(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
        return rgb;
    }
    // One key a character: lower-case letters and digits, whose key symbols
    // are their own codes.
    void typeText(const std::string& text)
    {
        for (char c : text)
            key(static_cast<KeySym>(static_cast<unsigned char>(c)));
    }

private:
    template <typename F>
    static void symbol(void* lib, F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(lib, name));
    }
    void load()
    {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        symbol(lib, _send, "XSendEvent");
        symbol(lib, _keycode, "XKeysymToKeycode");
        symbol(lib, _flush, "XSync");
        symbol(lib, _open, "XOpenDisplay");
        symbol(lib, _close, "XCloseDisplay");
        symbol(lib, _root, "XDefaultRootWindow");
        symbol(lib, _queryTree, "XQueryTree");
        symbol(lib, _fetchName, "XFetchName");
        symbol(lib, _free, "XFree");
        symbol(lib, _internAtom, "XInternAtom");
        symbol(lib, _destroy, "XDestroyWindow");
        symbol(lib, _killClient, "XKillClient");
        symbol(lib, _resize, "XResizeWindow");
    }
    Window findTopLevel(const std::string& name)
    {
        if (!_root || !_queryTree || !_fetchName || !_free)
            return 0;
        Window root = 0, parent = 0, found = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!_queryTree(_display, _root(_display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            if (_fetchName(_display, children[i], &title) && title) {
                if (name == title)
                    found = children[i];
                _free(title);
            }
        }
        if (children)
            _free(children);
        return found;
    }
    void send(XEvent& e, long mask)
    {
        _send(_display, _window, False, mask, &e);
        _flush(_display, False);
    }

    Display* _display;
    Window _window;
    bool _ownConnection = false;
    Status (*_send)(Display*, Window, Bool, long, XEvent*) = nullptr;
    KeyCode (*_keycode)(Display*, KeySym) = nullptr;
    int (*_flush)(Display*, Bool) = nullptr;
    Display* (*_open)(const char*) = nullptr;
    int (*_close)(Display*) = nullptr;
    Window (*_root)(Display*) = nullptr;
    Status (*_queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*_fetchName)(Display*, Window, char**) = nullptr;
    int (*_free)(void*) = nullptr;
    Atom (*_internAtom)(Display*, const char*, Bool) = nullptr;
    int (*_destroy)(Display*, Window) = nullptr;
    int (*_killClient)(Display*, XID) = nullptr;
    int (*_resize)(Display*, Window, unsigned, unsigned) = nullptr;
};

} // namespace test
} // namespace kite
