#include "kite/platform/linux/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>
#include <vector>

#include "kite/base/Log.h"

// The connection's lock, for the lost connection's handler; last, as it
// defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace kite {

namespace {

// The few libX11 entries a window needs, looked up once from the library.
struct XLib
{
    decltype(&::XOpenDisplay) openDisplay = nullptr;
    decltype(&::XCloseDisplay) closeDisplay = nullptr;
    decltype(&::XDefaultScreen) defaultScreen = nullptr;
    decltype(&::XRootWindow) rootWindow = nullptr;
    decltype(&::XDefaultVisual) defaultVisual = nullptr;
    decltype(&::XDefaultDepth) defaultDepth = nullptr;
    decltype(&::XGetVisualInfo) getVisualInfo = nullptr;
    decltype(&::XFree) free = nullptr;
    decltype(&::XCreateColormap) createColormap = nullptr;
    decltype(&::XFreeColormap) freeColormap = nullptr;
    decltype(&::XCreateWindow) createWindow = nullptr;
    decltype(&::XDestroyWindow) destroyWindow = nullptr;
    decltype(&::XMapWindow) mapWindow = nullptr;
    decltype(&::XStoreName) storeName = nullptr;
    decltype(&::XInternAtom) internAtom = nullptr;
    decltype(&::XSetWMProtocols) setWMProtocols = nullptr;
    decltype(&::XResizeWindow) resizeWindow = nullptr;
    decltype(&::XPending) pending = nullptr;
    decltype(&::XNextEvent) nextEvent = nullptr;
    decltype(&::XLookupString) lookupString = nullptr;
    decltype(&::XFlush) flush = nullptr;
    decltype(&::XSync) sync = nullptr;
    decltype(&::XInitThreads) initThreads = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XSetIOErrorHandler) setIOErrorHandler = nullptr;
    decltype(&::XSetIOErrorExitHandler) setIOErrorExitHandler = nullptr;
    decltype(&::XUnlockDisplay) unlockDisplay = nullptr;
    decltype(&::XConnectionNumber) connectionNumber = nullptr;
    decltype(&::_XFreeExtData) freeExtData = nullptr;
};

int onXError(Display* display, XErrorEvent* error);
int onIOError(Display* display);

const XLib* loadXLib()
{
    static XLib lib;
    static bool tried = false;
    static bool loaded = false;
    if (tried)
        return loaded ? &lib : nullptr;
    tried = true;

    // Kept loaded until the process ends: X installs handlers that outlive
    // any one window.
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        log("X11Window: cannot load libX11.so.6 (%s)", dlerror());
        return nullptr;
    }
    bool ok = true;
    auto get = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        if (!entry) {
            log("X11Window: libX11 lacks %s", name);
            ok = false;
        }
    };
    get(lib.openDisplay, "XOpenDisplay");
    get(lib.closeDisplay, "XCloseDisplay");
    get(lib.defaultScreen, "XDefaultScreen");
    get(lib.rootWindow, "XRootWindow");
    get(lib.defaultVisual, "XDefaultVisual");
    get(lib.defaultDepth, "XDefaultDepth");
    get(lib.getVisualInfo, "XGetVisualInfo");
    get(lib.free, "XFree");
    get(lib.createColormap, "XCreateColormap");
    get(lib.freeColormap, "XFreeColormap");
    get(lib.createWindow, "XCreateWindow");
    get(lib.destroyWindow, "XDestroyWindow");
    get(lib.mapWindow, "XMapWindow");
    get(lib.storeName, "XStoreName");
    get(lib.internAtom, "XInternAtom");
    get(lib.setWMProtocols, "XSetWMProtocols");
    get(lib.resizeWindow, "XResizeWindow");
    get(lib.pending, "XPending");
    get(lib.nextEvent, "XNextEvent");
    get(lib.lookupString, "XLookupString");
    get(lib.flush, "XFlush");
    get(lib.sync, "XSync");
    get(lib.initThreads, "XInitThreads");
    get(lib.setErrorHandler, "XSetErrorHandler");
    get(lib.setIOErrorHandler, "XSetIOErrorHandler");
    get(lib.unlockDisplay, "XUnlockDisplay");
    get(lib.connectionNumber, "XConnectionNumber");
    get(lib.freeExtData, "_XFreeExtData");
    // libX11 1.7 and later: without it a lost connection ends the process
    // when the handler returns, as Xlib always did.
    lib.setIOErrorExitHandler = reinterpret_cast<decltype(lib.setIOErrorExitHandler)>(dlsym(handle, "XSetIOErrorExitHandler"));
    if (!lib.setIOErrorExitHandler)
        log("X11Window: libX11 lacks XSetIOErrorExitHandler: a lost X connection ends the process from the thread that noticed it");
    // Frames drawn on a GL thread are presented there, on the display whose
    // events this thread reads: Xlib must lock its connections, which it
    // does only when told so before the first display opens.
    if (ok) {
        lib.initThreads();
        // Xlib's own handlers print and exit from whichever thread hit the
        // error, with the others still running.
        lib.setErrorHandler(onXError);
        lib.setIOErrorHandler(onIOError);
    }
    loaded = ok;
    return loaded ? &lib : nullptr;
}

Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

std::atomic<X11Window::LossListener> s_lossListener {nullptr};

} // namespace

struct X11Window::Watch
{
    Display* display = nullptr;
    // The connection's socket.
    int socket = -1;
    std::atomic<unsigned long> window {0};
    std::atomic<int> loss {static_cast<int>(Loss::NONE)};

    // Records the first loss and tells the listener of it.
    void lose(Loss what)
    {
        int none = static_cast<int>(Loss::NONE);
        if (!loss.compare_exchange_strong(none, static_cast<int>(what)))
            return;
        if (LossListener listener = s_lossListener.load())
            listener(what);
    }
};

namespace {

// The open connections, for the handlers Xlib calls with a Display only.
// The handlers take the lock inside Xlib; nothing calls Xlib holding it.
std::mutex s_watchesMutex;
std::vector<X11Window::Watch*> s_watches;

template <typename F>
void withWatchOf(Display* display, F&& f)
{
    std::lock_guard<std::mutex> lock(s_watchesMutex);
    for (X11Window::Watch* watch : s_watches) {
        if (watch->display == display) {
            f(*watch);
            return;
        }
    }
}

// A request on the window (or on a drawable that is the window) that the
// server refuses as gone means another client destroyed it; other errors are
// logged and the run goes on.
int onXError(Display* display, XErrorEvent* error)
{
    bool ours = false;
    withWatchOf(display, [&](X11Window::Watch& watch) {
        const unsigned long window = watch.window.load();
        if (window != 0 && error->resourceid == window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
            ours = true;
            watch.lose(X11Window::Loss::WINDOW);
        }
    });
    if (!ours)
        log("X11Window: X error %d on request %d.%d (resource 0x%lx); ignored", error->error_code,
            error->request_code, error->minor_code, error->resourceid);
    return 0;
}

// The connection broke. Returning lets the exit handler below return too:
// Xlib then takes the connection as dead and its calls return at once.
int onIOError(Display* display)
{
    withWatchOf(display, [](X11Window::Watch& watch) { watch.lose(X11Window::Loss::DISPLAY); });
    return 0;
}

// Xlib (1.8) calls this with the connection unlocked but still held by this
// thread's user lock (XLockDisplay's), and its caller unlocks the connection
// once more on the way out. Left so, every other thread's next Xlib call on
// the connection waits for ever, and the unlock on the way out could drop
// another thread's lock: the user lock goes, and the connection is locked
// again for the caller to unlock.
void onIOErrorExit(Display* display, void*)
{
    if (const XLib* x = loadXLib())
        x->unlockDisplay(display);
    LockDisplay(display);
}

// Latin-1 bytes (what XLookupString gives) as UTF-8; control characters
// other than the line break are dropped.
std::string latin1ToUtf8(const char* bytes, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

void X11Window::setLossListener(LossListener listener)
{
    s_lossListener.store(listener);
}

X11Window::X11Window() = default;

X11Window::~X11Window()
{
    close();
}

X11Window::Loss X11Window::getLoss() const
{
    return _watch ? static_cast<Loss>(_watch->loss.load()) : Loss::NONE;
}

bool X11Window::hasServerHungUp()
{
    if (!_watch)
        return false;
    if (getLoss() == Loss::DISPLAY)
        return true;
    // No data asked for: only a hang-up or an error shows, and nothing is
    // read from under Xlib.
    pollfd watched {_watch->socket, POLLRDHUP, 0};
    if (poll(&watched, 1, 0) != 1 || !(watched.revents & (POLLHUP | POLLRDHUP | POLLERR)))
        return false;
    _watch->lose(Loss::DISPLAY);
    return true;
}

bool X11Window::openDisplay()
{
    if (_display)
        return true;
    const XLib* x = loadXLib();
    if (!x)
        return false;
    _display = x->openDisplay(nullptr);
    if (!_display) {
        log("X11Window: cannot open the X display (is DISPLAY set?)");
        return false;
    }
    _watch.reset(new Watch());
    _watch->display = asDisplay(_display);
    _watch->socket = x->connectionNumber(asDisplay(_display));
    if (x->setIOErrorExitHandler)
        x->setIOErrorExitHandler(asDisplay(_display), onIOErrorExit, nullptr);
    std::lock_guard<std::mutex> lock(s_watchesMutex);
    s_watches.push_back(_watch.get());
    return true;
}

bool X11Window::create(int width, int height, int visualId, const std::string& title)
{
    const XLib* x = loadXLib();
    if (!x || !_display || width <= 0 || height <= 0) {
        log("X11Window: cannot create a %dx%d window%s", width, height, _display ? "" : " without a display");
        return false;
    }
    destroyWindow();

    Display* display = asDisplay(_display);
    const int screen = x->defaultScreen(display);
    const Window root = x->rootWindow(display, screen);

    Visual* visual = x->defaultVisual(display, screen);
    int depth = x->defaultDepth(display, screen);
    XVisualInfo* info = nullptr;
    if (visualId != 0) {
        XVisualInfo wanted {};
        wanted.visualid = static_cast<VisualID>(visualId);
        int count = 0;
        info = x->getVisualInfo(display, VisualIDMask, &wanted, &count);
        if (info && count > 0) {
            visual = info->visual;
            depth = info->depth;
        }
    }

    _colormap = x->createColormap(display, root, visual, AllocNone);
    XSetWindowAttributes attributes {};
    attributes.colormap = _colormap;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask | ExposureMask;
    _window = x->createWindow(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              depth, InputOutput, visual,
                              CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (info)
        x->free(info);
    if (!_window) {
        log("X11Window: XCreateWindow failed");
        x->freeColormap(display, _colormap);
        _colormap = 0;
        return false;
    }
    _watch->window.store(_window);

    x->storeName(display, _window, title.c_str());
    Atom deleteAtom = x->internAtom(display, "WM_DELETE_WINDOW", False);
    x->setWMProtocols(display, _window, &deleteAtom, 1);
    _deleteAtom = deleteAtom;
    x->mapWindow(display, _window);
    x->sync(display, False);

    _width = width;
    _height = height;
    _buttonDown = false;
    return true;
}

void X11Window::resize(int width, int height)
{
    const XLib* x = loadXLib();
    if (!x || !_display || !_window || width <= 0 || height <= 0)
        return;
    if (getLoss() == Loss::DISPLAY) {
        _width = width;
        _height = height;
        return;
    }
    x->resizeWindow(asDisplay(_display), _window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    x->sync(asDisplay(_display), False);
    _width = width;
    _height = height;
}

void X11Window::catchUp()
{
    // The socket tells a hang-up before Xlib would stumble on it.
    const XLib* x = loadXLib();
    if (x && _display && _window && !hasServerHungUp())
        x->sync(asDisplay(_display), False);
}

bool X11Window::nextEvent(Event& event)
{
    const XLib* x = loadXLib();
    if (!x || !_display || !_window || getLoss() == Loss::DISPLAY)
        return false;
    Display* display = asDisplay(_display);

    while (x->pending(display) > 0) {
        XEvent e;
        x->nextEvent(display, &e);
        if (e.type == DestroyNotify && e.xdestroywindow.window == _window) {
            _watch->lose(Loss::WINDOW);
            continue;
        }
        if (e.xany.window != _window)
            continue;

        event = Event();
        switch (e.type) {
        case ButtonPress:
            if (e.xbutton.button != Button1)
                break;
            _buttonDown = true;
            event.type = Event::Type::BUTTON_DOWN;
            event.x = static_cast<float>(e.xbutton.x);
            event.y = static_cast<float>(e.xbutton.y);
            return true;
        case MotionNotify:
            if (!_buttonDown)
                break;
            event.type = Event::Type::BUTTON_MOVE;
            event.x = static_cast<float>(e.xmotion.x);
            event.y = static_cast<float>(e.xmotion.y);
            return true;
        case ButtonRelease:
            if (e.xbutton.button != Button1 || !_buttonDown)
                break;
            _buttonDown = false;
            event.type = Event::Type::BUTTON_UP;
            event.x = static_cast<float>(e.xbutton.x);
            event.y = static_cast<float>(e.xbutton.y);
            return true;
        case KeyPress: {
            char buffer[32];
            KeySym keysym = 0;
            const int count = x->lookupString(&e.xkey, buffer, sizeof(buffer), &keysym, nullptr);
            if (keysym == XK_BackSpace) {
                event.type = Event::Type::DELETE_BACKWARD;
                return true;
            }
            if (keysym == XK_Return || keysym == XK_KP_Enter) {
                event.type = Event::Type::TEXT;
                event.text = "\n";
                return true;
            }
            event.text = latin1ToUtf8(buffer, count);
            if (event.text.empty())
                break;
            event.type = Event::Type::TEXT;
            return true;
        }
        case ConfigureNotify:
            if (e.xconfigure.width == _width && e.xconfigure.height == _height)
                break;
            _width = e.xconfigure.width;
            _height = e.xconfigure.height;
            event.type = Event::Type::RESIZED;
            event.width = _width;
            event.height = _height;
            return true;
        case ClientMessage:
            if (static_cast<unsigned long>(e.xclient.data.l[0]) != _deleteAtom)
                break;
            event.type = Event::Type::CLOSE;
            return true;
        default:
            break;
        }
    }
    return false;
}

void X11Window::destroyWindow()
{
    const XLib* x = loadXLib();
    if (!x || !_display)
        return;
    // On a dead connection the window went with it.
    if (getLoss() != Loss::DISPLAY) {
        if (_window)
            x->destroyWindow(asDisplay(_display), _window);
        if (_colormap)
            x->freeColormap(asDisplay(_display), _colormap);
        x->sync(asDisplay(_display), False);
    }
    _window = 0;
    _colormap = 0;
    // From here on errors about the window are not of this one.
    _watch->window.store(0);
    _width = 0;
    _height = 0;
    _buttonDown = false;
}

void X11Window::close()
{
    if (!_display)
        return;
    destroyWindow();
    const XLib* x = loadXLib();
    Display* display = asDisplay(_display);
    // A dead connection is only let go: XCloseDisplay's requests (freeing
    // the screens' default GCs) could find Xlib's buffer left to the GL
    // driver that held the socket last, which Xlib answers with a null
    // request to write into. The GCs' memory goes as XFreeGC frees it.
    if (x && getLoss() == Loss::DISPLAY) {
        for (int i = 0; i < ScreenCount(display); ++i) {
            Screen* screen = ScreenOfDisplay(display, i);
            if (screen->default_gc) {
                x->freeExtData(screen->default_gc->ext_data);
                x->free(screen->default_gc);
                screen->default_gc = nullptr;
            }
        }
        display->flags |= XlibDisplayClosing;
    }
    if (x)
        x->closeDisplay(display);
    {
        std::lock_guard<std::mutex> lock(s_watchesMutex);
        s_watches.erase(std::remove(s_watches.begin(), s_watches.end(), _watch.get()), s_watches.end());
    }
    _watch.reset();
    _display = nullptr;
}

} // namespace kite
