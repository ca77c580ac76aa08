#pragma once
// A plain X11 window for a KTEAGLView to draw into, so a person can watch.
// libX11 is loaded when the first window is asked for, so off-screen runs
// need neither the library nor a display server. Works under Xvfb.
// Main thread only, but for getLoss and hasServerHungUp.
//
// A lost connection (the X server went away or closed it) or a window
// destroyed by another client does not end the process, as Xlib's own
// handlers would from whichever thread touched the display: the loss is
// recorded, the listener told, and from then on Xlib's calls on the dead
// connection return at once, so every thread goes on to an orderly end.

#include <cstdint>
#include <memory>
#include <string>

namespace kite {

class X11Window
{
public:
    // What the window reports, decoded.
    struct Event
    {
        enum class Type
        {
            BUTTON_DOWN, // left button pressed at (x, y)
            BUTTON_MOVE, // pointer moved with the left button held
            BUTTON_UP, // left button released
            TEXT, // typed text, UTF-8
            DELETE_BACKWARD, // the backspace key
            CLOSE, // the window manager asked to close
            RESIZED, // new size (width, height)
        };
        Type type = Type::CLOSE;
        // Pixels in the window, origin top-left.
        float x = 0.0f;
        float y = 0.0f;
        int width = 0;
        int height = 0;
        std::string text;
    };

    // What the window has lost.
    enum class Loss
    {
        NONE,
        WINDOW, // another client destroyed the window
        DISPLAY, // the connection broke: the X server went away or closed it
    };

    // Told once per window, on the thread that noticed the loss, perhaps
    // inside Xlib with the connection locked: it may only record and wake.
    using LossListener = void (*)(Loss loss);
    static void setLossListener(LossListener listener);

    X11Window();
    ~X11Window();

    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Connects to $DISPLAY. False (logged) when libX11 cannot be loaded or
    // no display answers.
    bool openDisplay();
    // The connection (a Display*), null before openDisplay.
    void* getNativeDisplay() const { return _display; }

    // Creates and shows a window of width x height pixels with the visual of
    // that id (0: the default visual). The user, the window manager or
    // another client may resize it: nextEvent tells the new size.
    bool create(int width, int height, int visualId, const std::string& title);
    // The window (an X11 Window id), 0 when there is none.
    unsigned long getNativeWindow() const { return _window; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    void resize(int width, int height);

    // Waits until the X server has answered what this connection asked so
    // far: every event the server made before that answer is then pending,
    // so a frame that starts with it sees each event sent to the window
    // before the frame began (another client's event written late by a
    // busy server is not left for a later frame).
    void catchUp();

    // Takes the next pending event; false when none is pending. The
    // window's destruction is no event: getLoss tells it.
    bool nextEvent(Event& event);

    // The first loss noticed, from any thread.
    Loss getLoss() const;
    // Whether the server has hung up on the connection, as its socket tells
    // without a call into Xlib (recorded as the display's loss), from any
    // thread: for a caller about to hand the window to a GL driver that does
    // not come back from a dead connection.
    bool hasServerHungUp();

    // Destroys the window; the connection stays.
    void destroyWindow();
    // Destroys the window and closes the connection.
    void close();

    // What Xlib's handlers find a connection's window and loss by.
    struct Watch;

private:
    void* _display = nullptr;
    std::unique_ptr<Watch> _watch;
    unsigned long _window = 0;
    unsigned long _colormap = 0;
    unsigned long _deleteAtom = 0;
    int _width = 0;
    int _height = 0;
    bool _buttonDown = false;
};

} // namespace kite
