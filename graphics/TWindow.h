// TWindow: a surface the engine draws on and receives pointer input from. It owns the panels that
// cover it, makes pixel buffers of its graphics system's kind, keeps the screen transform from
// game coordinates to device coordinates and tells the GUI and the client when its size changes.
//
// The device surface is 320 x 480 portrait; the game runs in landscape on it, so a landscape
// window reports 480 x 320 to the game (getWidth, getHeight) and its screen transform turns game
// coordinates by 90 degrees about (160, 160): game (0, 0) is device (320, 0), game pixel
// (gx, gy) device pixel (319 - gy, gx).
//
// Two paths: the main window is a TWindowGLES drawing through its TScreenPanelOpenGL (render
// panel); the base TWindow draws in software into a rotation panel in game orientation, which
// presentDirtyRegion copies turned into the device-oriented screen panel. The desktop interface
// (title, full screen, clipboard, cursor, resolutions) does nothing on this platform.
//
// Without a main window the image cache makes no pixel buffers (textures stay undrawable) while
// sizes, pixel queries and font metrics keep working. Game thread only.
#pragma once

#include "base/TString.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TTransform2D.h"

class TList;
class TPanelInterface;
class TPixelBuffer;
class TStringList;

class TWindow;

// One pointer event for a window's canvas: the window (null for the main window), the pointer,
// kind 1 a button change (action 1 pressed, 2 released), 4 a wheel step, 5 a move (action 3; the
// values are the game position or, with a hidden cursor, the movement), the button, the two
// values and the modifiers. A move also keeps its mapped game position and whether the cursor
// was hidden, for TWindow::pointerMoved.
struct WindowPointerEvent {
    TWindow* window = nullptr;
    int pointer = 0;
    int kind = 0;
    int action = 0;
    int button = 0;
    double value1 = 0;
    double value2 = 0;
    int modifiers = 0;
    double gameX = 0;
    double gameY = 0;
    bool cursorHidden = false;
};

class TWindow {
public:
    // Adds itself to the window list.
    TWindow();
    // Leaves the window list; the main window pointer and a canvas naming it forget it; its panels
    // go (the current-panel pointer cleared first when it is one of them).
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    virtual void setSizeImpl(bool flag);
    virtual void createDrawingPanelImpl();
    virtual Point2I getPreferredPosition();
    virtual void loadFullscreenResolutions();
    // Pixel type 2 when none is set, then updatePanels.
    virtual void init();
    virtual bool isNative() const;
    virtual void setVisible(bool visible);
    virtual void setFlags(int newFlags);
    virtual void setTitle(const TString& title);
    virtual bool getFullscreen();
    virtual void setFullscreen(bool on);
    virtual bool getActive();
    virtual void setClipboard(const TString& text);
    virtual TString getClipboard();
    virtual bool getCursorVisible();
    virtual void setCursorVisible(bool visible);
    // Stores the position (window coordinates) as the last pointer position.
    virtual void setPointerPosition(int x, int y);
    virtual void applyPendingResize();
    // The main window asks the program to quit; another closes its window control.
    virtual void close();
    // Software path: copies a rectangle of the rotation panel turned into the screen panel.
    virtual void presentRect(int x, int y, int width, int height);
    // Software path: presents every modified rectangle of the rotation (else screen) panel and
    // empties its region.
    virtual void presentDirtyRegion();
    virtual TPixelBuffer* createPixelBuffer(const TString& name, int width, int height, int pixelType);

    // Device-oriented size; ignored when unchanged or not positive. See TWindow.cpp for the steps.
    void setSize(int newWidth, int newHeight, bool flag);
    void updatePanels();
    void updateScreenTransform();
    // The game-facing size: the sides swapped in landscape.
    int getWidth() const { return landscape ? height : width; }
    int getHeight() const { return landscape ? width : height; }

    // Pointer input from the platform shell, positions in device coordinates, as the event the
    // window's canvas gets (the session delivers it, session/FrontEndInput.h). A move maps the
    // position to game coordinates; once the event is delivered, pointerMoved stores the mapped
    // position as the last one and brings a hidden cursor near an edge back to the middle.
    WindowPointerEvent pointerButtonEvent(int pointer, int button, bool pressed, int modifiers);
    WindowPointerEvent pointerMoveEvent(int pointer, float x, float y, int modifiers);
    void pointerMoved(const WindowPointerEvent& move);
    WindowPointerEvent pointerWheelEvent(int pointer, double delta, int modifiers);

    int flags = 0;
    bool resizePending = false;
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool fullscreen = false;
    TStringList* resolutionList = nullptr;  // owned; null on this platform
    bool cursorVisible = true;
    float lastPointerX = 0;
    float lastPointerY = 0;
    bool landscape = true;
    TPanelInterface* screenPanel = nullptr;  // owned
    TPanelInterface* renderPanel = nullptr;  // owned
    int pixelType = -1;
    int width = 0;
    int height = 0;
    TTransform2D screenTransform;
    TPanelInterface* rotationPanel = nullptr;  // owned; software path only
};

class TWindowGLES : public TWindow {
public:
    // Only the main window: its TScreenPanelOpenGL becomes the render panel, then the base.
    void init() override;
    bool isNative() const override;
    // The GL frame is presented by the platform shell.
    void presentDirtyRegion() override;
    TPixelBuffer* createPixelBuffer(const TString& name, int width, int height, int pixelType) override;
};

// Every existing window, in creation order.
TList* windowList();
// Null until set, and again after the main window is destroyed.
TWindow* mainWindow();
void setMainWindow(TWindow* window);

// Makes the main TWindowGLES (once) and sets it up; true when made.
bool createMainWindow();
// 320 x 480 in landscape, panels, the option "windowmode" and the host's window mode, the main
// canvas's window.
void initMainWindow(TWindow* window);
// applyPendingResize on every listed window, in list order (the canvas timer pass, per frame).
void applyPendingWindowResizes();
// Makes the window's render (else screen) panel current; null or an unlisted window means the
// main window. A software window whose panel stops being current presents its dirty region.
void setCurrentDrawingWindow(TWindow* window);
// This platform opens no further windows: null.
TWindow* createSystemWindow(int width, int height);

// Registers getDisplayDeviceList and getResolutionList.
void registerWindowFunctions();
