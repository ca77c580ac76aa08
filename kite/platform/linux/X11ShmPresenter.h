#pragma once
// Shows frames drawn off-screen on an X11 window through the MIT-SHM
// extension: the caller reads its finished frame into memory shared with the
// X server, which then copies it to the window itself. Mesa's software EGL
// on X11 sends every frame through the socket instead, and its window
// surface makes each draw, and the first clear after a swap, dearer than a
// pbuffer's; this way the frame is drawn into a pbuffer as off-screen.
//
// Only for a server on this machine (it must attach our segment) whose
// default visual has 32-bit pixels laid out as B,G,R,x or R,G,B,x bytes;
// anywhere else pixelFormatFor says so and the caller draws into the
// window's own EGL surface. libXext is loaded on first use. One thread at a
// time: the drawing thread makes and drops the image, FramePresentThread may
// fill and show it in between.

#include <GLES2/gl2.h>

namespace kite {

class X11ShmPresenter
{
public:
    X11ShmPresenter() = default;
    ~X11ShmPresenter();

    X11ShmPresenter(const X11ShmPresenter&) = delete;
    X11ShmPresenter& operator=(const X11ShmPresenter&) = delete;

    // The GL read-back format whose bytes are the pixels of windows with the
    // default visual of the connection (a Display*): GL_BGRA_EXT or GL_RGBA.
    // 0 when frames cannot reach them this way: libXext is missing, the
    // server lacks MIT-SHM or cannot attach our memory (it is remote), or
    // the visual's pixels are laid out otherwise.
    static GLenum pixelFormatFor(void* display);

    // An image of width x height pixels for the window (made with the
    // connection's default visual), attached to the server. False, logged,
    // on failure; calling it again first drops the old image.
    bool create(void* display, unsigned long window, int width, int height);
    void destroy();
    bool isValid() const { return _image != nullptr; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // The read-back format matching the image's bytes (see pixelFormatFor).
    GLenum getReadFormat() const { return _readFormat; }

    // The image's pixels (top row first, width * 4 bytes a row) for the next
    // frame, once the server has finished copying the last one out of them.
    unsigned char* beginFrame();
    // Asks the server to copy the image to the window; it does so while the
    // caller goes on with the next frame.
    void present();

private:
    void* _display = nullptr;
    unsigned long _window = 0;
    void* _gc = nullptr;
    void* _image = nullptr;
    void* _shmInfo = nullptr;
    unsigned char* _pixels = nullptr;
    int _width = 0;
    int _height = 0;
    GLenum _readFormat = 0;
    bool _copyPending = false;
};

} // namespace kite
