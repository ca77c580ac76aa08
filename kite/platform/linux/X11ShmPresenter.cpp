/*
 * Puts finished frames on an X11 window out of a System V shared-memory segment that this process
 * and the X server both attach. pixelFormatFor probes with a 1x1 image and create builds the
 * lasting one through the same helper, so both accept the same displays. Frames then go round as
 * beginFrame, the caller's writes, present, with _copyPending telling the next beginFrame to wait
 * for the server. A non-null _image marks the presenter as live and implies that the library table
 * loaded, so later methods use the table unchecked.
 */
#include "kite/platform/linux/X11ShmPresenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "kite/base/Log.h"

namespace kite {

namespace {

// The libX11 and libXext entries this needs, looked up once.
struct XShmLib
{
    // The types come from the X headers, so a call through the table is checked like a direct one,
    // without linking to the library.
    decltype(&::XDefaultScreen) defaultScreen = nullptr;
    decltype(&::XDefaultVisual) defaultVisual = nullptr;
    decltype(&::XDefaultDepth) defaultDepth = nullptr;
    decltype(&::XCreateGC) createGC = nullptr;
    decltype(&::XFreeGC) freeGC = nullptr;
    decltype(&::XSync) sync = nullptr;
    decltype(&::XFlush) flush = nullptr;
    decltype(&::XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&::XShmQueryExtension) queryExtension = nullptr;
    decltype(&::XShmAttach) attach = nullptr;
    decltype(&::XShmDetach) detach = nullptr;
    decltype(&::XShmCreateImage) createImage = nullptr;
    decltype(&::XShmPutImage) putImage = nullptr;
};

// The first outcome is kept: a failed load is not tried or logged again. The flags have no lock,
// so the first call must not overlap another.
const XShmLib* loadXShmLib()
{
    static XShmLib lib;
    static bool tried = false;
    static bool loaded = false;
    if (tried)
        return loaded ? &lib : nullptr;
    tried = true;

    // Both stay loaded until the process ends, as the window's libX11 does.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xext = x11 ? dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!xext) {
        log("X11ShmPresenter: cannot load %s (%s)", x11 ? "libXext.so.6" : "libX11.so.6", dlerror());
        return nullptr;
    }
    bool ok = true;
    // A missing name does not stop the lookups, so one run logs all that are missing.
    auto get = [&](void* handle, auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        if (!entry) {
            log("X11ShmPresenter: no %s", name);
            ok = false;
        }
    };
    get(x11, lib.defaultScreen, "XDefaultScreen");
    get(x11, lib.defaultVisual, "XDefaultVisual");
    get(x11, lib.defaultDepth, "XDefaultDepth");
    get(x11, lib.createGC, "XCreateGC");
    get(x11, lib.freeGC, "XFreeGC");
    get(x11, lib.sync, "XSync");
    get(x11, lib.flush, "XFlush");
    get(x11, lib.setErrorHandler, "XSetErrorHandler");
    get(xext, lib.queryExtension, "XShmQueryExtension");
    get(xext, lib.attach, "XShmAttach");
    get(xext, lib.detach, "XShmDetach");
    get(xext, lib.createImage, "XShmCreateImage");
    get(xext, lib.putImage, "XShmPutImage");
    // The table is handed out only when complete, which spares callers a check of single entries.
    loaded = ok;
    return loaded ? &lib : nullptr;
}

// Xlib's error handler gets no user pointer, so the result of an attach travels through this flag.
bool s_attachFailed = false;

int recordAttachError(Display*, XErrorEvent*)
{
    s_attachFailed = true;
    return 0;
}

// The read-back format for an image's byte layout; 0 for any other layout.
GLenum readFormatOf(const XImage* image)
{
    // The masks apply to a little-endian 32-bit value, so mask 0xFF is the first byte in memory.
    // Red 0xFF0000 with blue 0xFF therefore lies as B,G,R,x, which is GL_BGRA_EXT.
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst || image->green_mask != 0xFF00)
        return 0;
    if (image->red_mask == 0xFF0000 && image->blue_mask == 0xFF)
        return GL_BGRA_EXT;
    if (image->red_mask == 0xFF && image->blue_mask == 0xFF0000)
        return GL_RGBA;
    return 0;
}

// A shared-memory image of the default visual attached to the server, or
// null (logged when quiet is false). The segment is marked for removal at
// once, so it goes when both sides detach, also if this process dies.
XImage* createAttachedImage(const XShmLib& x, Display* display, int width, int height, XShmSegmentInfo* info,
                            bool quiet)
{
    const int screen = x.defaultScreen(display);
    if (x.defaultDepth(display, screen) != 24) {
        if (!quiet)
            log("X11ShmPresenter: the default visual is not 24 bits deep");
        return nullptr;
    }
    // Created without pixels: the segment's size depends on the bytes_per_line that Xlib picks
    // here.
    XImage* image = x.createImage(display, x.defaultVisual(display, screen), 24, ZPixmap, nullptr, info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) {
        if (!quiet)
            log("X11ShmPresenter: XShmCreateImage failed for %dx%d", width, height);
        return nullptr;
    }
    // The pixels belong to the segment and are released by shmdt, so XDestroyImage must not find
    // them in the image.
    auto dropImage = [image] {
        image->data = nullptr;
        XDestroyImage(image);
    };
    // Rows must be unpadded, as callers write width * 4 bytes a row: 100 pixels need exactly 400
    // bytes.
    if (readFormatOf(image) == 0 || image->bytes_per_line != width * 4) {
        if (!quiet)
            log("X11ShmPresenter: the default visual's pixels are not 32-bit B,G,R,x or R,G,B,x");
        dropImage();
        return nullptr;
    }
    // Readable and writable by this user only.
    info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height),
                         IPC_CREAT | 0600);
    if (info->shmid < 0) {
        if (!quiet)
            log("X11ShmPresenter: shmget of %dx%d pixels failed (%s)", width, height, std::strerror(errno));
        dropImage();
        return nullptr;
    }
    info->shmaddr = static_cast<char*>(shmat(info->shmid, nullptr, 0));
    if (info->shmaddr == reinterpret_cast<char*>(-1)) {
        if (!quiet)
            log("X11ShmPresenter: shmat failed (%s)", std::strerror(errno));
        // Without this the segment would outlive the process, since nothing has attached it yet.
        shmctl(info->shmid, IPC_RMID, nullptr);
        dropImage();
        return nullptr;
    }
    image->data = info->shmaddr;
    info->readOnly = False;

    // A server elsewhere answers the attach with an error rather than failing
    // the call: catch it on a round trip.
    x.sync(display, False);
    // Reset after the first sync, so errors of earlier requests have gone to the previous handler
    // and are not taken for this attach's.
    s_attachFailed = false;
    auto previous = x.setErrorHandler(recordAttachError);
    const bool attached = x.attach(display, info) != 0;
    x.sync(display, False);
    x.setErrorHandler(previous);
    // Done after the second sync, when the server has either attached or refused; on refusal the
    // shmdt below is the last detach and frees the segment.
    shmctl(info->shmid, IPC_RMID, nullptr);
    // The call's own result does not cover a refusal by the server, which arrives through the
    // handler.
    if (!attached || s_attachFailed) {
        if (!quiet)
            log("X11ShmPresenter: the X server cannot attach shared memory");
        shmdt(info->shmaddr);
        dropImage();
        return nullptr;
    }
    return image;
}

// The sync waits until the server has handled the detach and any copy queued before it. The
// display must still be open.
void destroyAttachedImage(const XShmLib& x, Display* display, XImage* image, XShmSegmentInfo* info)
{
    x.detach(display, info);
    x.sync(display, False);
    shmdt(info->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
}

} // namespace

GLenum X11ShmPresenter::pixelFormatFor(void* nativeDisplay)
{
    Display* display = static_cast<Display*>(nativeDisplay);
    const XShmLib* x = display ? loadXShmLib() : nullptr;
    if (!x || !x->queryExtension(display))
        return 0;
    // The stack is enough here, because the image is destroyed before returning.
    XShmSegmentInfo info {};
    XImage* image = createAttachedImage(*x, display, 1, 1, &info, true);
    if (!image)
        return 0;
    const GLenum format = readFormatOf(image);
    destroyAttachedImage(*x, display, image, &info);
    return format;
}

X11ShmPresenter::~X11ShmPresenter()
{
    destroy();
}

bool X11ShmPresenter::create(void* nativeDisplay, unsigned long window, int width, int height)
{
    // Comes before the checks, so a failed create leaves no image at all, not the old one.
    destroy();
    Display* display = static_cast<Display*>(nativeDisplay);
    const XShmLib* x = loadXShmLib();
    if (!x || !display || window == 0 || width <= 0 || height <= 0) {
        log("X11ShmPresenter: cannot present %dx%d pixels%s", width, height, window ? "" : " without a window");
        return false;
    }
    if (!x->queryExtension(display)) {
        log("X11ShmPresenter: the X server lacks MIT-SHM");
        return false;
    }
    // On the heap because the image keeps a pointer to it for as long as it lives.
    auto* info = new XShmSegmentInfo();
    XImage* image = createAttachedImage(*x, display, width, height, info, false);
    if (!image) {
        delete info;
        return false;
    }
    // Members are set only after the image is attached, so the failures above leave the presenter
    // empty.
    _display = display;
    _window = window;
    _gc = x->createGC(display, window, 0, nullptr);
    _image = image;
    _shmInfo = info;
    _pixels = reinterpret_cast<unsigned char*>(image->data);
    _width = width;
    _height = height;
    _readFormat = readFormatOf(image);
    _copyPending = false;
    return true;
}

void X11ShmPresenter::destroy()
{
    // Makes repeated calls harmless, as when the destructor follows an explicit destroy.
    if (!_image)
        return;
    const XShmLib* x = loadXShmLib();
    Display* display = static_cast<Display*>(_display);
    x->freeGC(display, static_cast<GC>(_gc));
    auto* info = static_cast<XShmSegmentInfo*>(_shmInfo);
    destroyAttachedImage(*x, display, static_cast<XImage*>(_image), info);
    delete info;
    _display = nullptr;
    _window = 0;
    _gc = nullptr;
    _image = nullptr;
    _shmInfo = nullptr;
    _pixels = nullptr;
    _width = 0;
    _height = 0;
    _readFormat = 0;
    _copyPending = false;
}

unsigned char* X11ShmPresenter::beginFrame()
{
    if (!_image)
        return nullptr;
    // The copy was asked for a frame ago: this round trip seldom waits.
    if (_copyPending) {
        // Returns once the server has carried out the queued copy; writing earlier could mix two
        // frames on the window.
        loadXShmLib()->sync(static_cast<Display*>(_display), False);
        _copyPending = false;
    }
    return _pixels;
}

void X11ShmPresenter::present()
{
    if (!_image)
        return;
    const XShmLib* x = loadXShmLib();
    Display* display = static_cast<Display*>(_display);
    // The final False asks for no completion event; the sync in beginFrame takes its place.
    x->putImage(display, _window, static_cast<GC>(_gc), static_cast<XImage*>(_image), 0, 0, 0, 0,
                static_cast<unsigned>(_width), static_cast<unsigned>(_height), False);
    // The put may only sit in Xlib's buffer; sending it now lets the server copy while the next
    // frame is drawn.
    x->flush(display);
    _copyPending = true;
}

} // namespace kite
