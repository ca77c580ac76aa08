#pragma once
// The process-wide owner of the frame. It holds the managers every node uses
// (Scheduler, action manager, event dispatcher, texture cache, Renderer,
// debug console) and the three matrix stacks, keeps the stack of scenes and
// switches between them at a safe point of the frame, measures the time
// between frames, sets up the projection from the design size, and draws one
// frame each time the display-link driver calls its main loop. It is the
// context every layer below reaches it through (NodeContext and its bases).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kite/2d/NodeContext.h"
#include "kite/base/MatrixStacks.h"
#include "kite/base/Ref.h"
#include "kite/base/Types.h"
#include "kite/base/Vector.h"
#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"

namespace kite {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class FrameClock;
class GLView;
class DirectorViewSink;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Ref, public NodeContext
{
public:
    // Names of the Director's custom events; each carries the Director
    // (EVENT_PROJECTION_CHANGED and Projection come from NodeContext).
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_UPDATE;

    // Creates the Director on first use (a DisplayLinkDirector).
    static Director* getInstance();

    ~Director() override;
    // Makes the managers, caches and renderer on the first call; a later
    // call only applies the configured defaults again, since every node
    // keeps the managers it was made with.
    virtual bool init();
    // Frame rate, statistics display, projection and texture formats from
    // the configuration.
    void setDefaultValues();

    // ---- managers ------------------------------------------------------------
    Scheduler* getScheduler() const override { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const override { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const override { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    TextureCache* getTextureCache() const override { return _textureCache; }
    Renderer* getRenderer() const override { return _renderer; }
    Console* getConsole() const { return _console; }

    // ---- view ------------------------------------------------------------------
    GLView* getOpenGLView() const override { return _openGLView; }
    // Reads the GPU's capabilities, takes the view's design size, sets the
    // GL defaults, prepares the Renderer's buffers and enables the event
    // dispatcher.
    void setOpenGLView(GLView* openGLView);

    // ---- scenes ---------------------------------------------------------------
    Scene* getRunningScene() const override { return _runningScene; }
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene) override;
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    // Ends the Director at the next main-loop call.
    void end();
    // Whether end was called and the next main-loop call ends the Director:
    // the frame drawn last is the last one.
    bool isEnding() const { return _purgeInNextLoop; }
    // Resets the Director at the next main-loop call.
    void restart();

    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // Called after each frame is drawn, before it is presented, whatever the
    // event dispatcher's state (a scene transition turns it off): the run
    // loop's frame reader. An empty function removes it.
    void setFrameDrawnCallback(std::function<void()> callback) { _frameDrawnCallback = std::move(callback); }

    // Called once, when the Director is purged, right after the running
    // scene's exit and cleanup handlers, while the scheduler, the caches and
    // the file utilities are still there: the app stops its worker threads
    // there. A restart does not call it. An empty function removes it.
    void setPurgeCallback(std::function<void()> callback) { _purgeCallback = std::move(callback); }

    // Runs the function in every frame with a running scene, right after the
    // scene's visit and the EVENT_AFTER_VISIT listeners, before the
    // notification node, whatever the event dispatcher's state (a scene
    // transition turns it off): what is drawn over every scene queues its
    // commands there. Lower orders run first, equal ones in the order added.
    // It runs while the handle answered is held; dropping the handle removes
    // it at once, also from inside another of these functions. A reset drops
    // them all.
    using AfterVisitHandle = std::shared_ptr<void>;
    AfterVisitHandle addAfterVisitCallback(int order, std::function<void()> callback);

    // ---- frame control ------------------------------------------------------------
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    double getAnimationInterval() const override { return _animationInterval; }
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;
    // One frame.
    void drawScene();

    // The clock frames are timed by, given by the frame driver and not owned
    // (it must outlive its use here); null uses a monotonic clock. A new
    // clock makes the next delta time 0: its readings are on another scale.
    void setFrameClock(FrameClock* clock);
    FrameClock* getFrameClock() const { return _frameClock; }

    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const override { return _totalFrames; }
    bool isSendCleanupToScene() const override { return _sendCleanupToScene; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }

    // Drops unused textures and sprite frames and the file lookup cache.
    void purgeCachedData();

    void destroyTextureCache();
    void initTextureCache();

    // ---- projection and GL defaults --------------------------------------------------
    void setProjection(Projection projection) override;
    Projection getProjection() const override { return _projection; }
    // The eye distance of the 3D projection: the window height / 1.1566.
    float getZEye() const override;
    void setViewport();
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setClearColor(const Color4F& clearColor);

    // ---- sizes and coordinates --------------------------------------------------------
    // The design size in points.
    const Size& getWinSize() const override { return _winSizeInPoints; }
    Size getWinSizeInPixels() const override;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const override { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    // View points (origin top left) to GL points (origin bottom left) and back.
    Vec2 convertToGL(const Vec2& point) const override;
    Vec2 convertToUI(const Vec2& point) const;

    // ---- statistics ------------------------------------------------------------------------
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // Marks the statistics labels for rebuilding at the next showStats.
    void setStatsLabelsDirty() { _statsLabelsDirty = true; }
    // The three labels, null until made (read by tests and the console).
    LabelAtlas* getFPSLabel() const { return _fpsLabel; }
    LabelAtlas* getDrawCallsLabel() const { return _drawCallsLabel; }
    LabelAtlas* getVerticesLabel() const { return _verticesLabel; }

    // ---- matrix stacks ------------------------------------------------------------------------
    // A type other than the three known ones is ignored, except by getMatrix,
    // which then answers the model-view top.
    MatrixStacks& getMatrixStacks() override { return _matrixStacks; }
    void initMatrixStack();
    void resetMatrixStack();
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;

protected:
    Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    void setNextScene();
    void runAfterVisitCallbacks();
    void calculateDeltaTime();
    // The given clock, else the monotonic one.
    FrameClock* frameClock() const;
    // Seconds from _lastUpdate to `now` on the current clock; 0 when the
    // clock went back.
    float secondsSinceLastUpdate(int64_t now) const;
    void showStats();
    void calculateMPF();
    void createStatsLabel();
    // purging: the Director ends after it (its purge callback runs).
    void reset(bool purging);
    void purgeDirector();
    void restartDirector();

    bool _purgeInNextLoop;
    bool _restartInNextLoop;
    // True while drawScene runs. A frame asked for inside a frame (a script
    // calling mainLoop or drawScene from an update or a listener) is ignored:
    // neither the scheduler's pass nor the renderer's queues can be
    // re-entered, and a purge would delete the Director under its frame.
    bool _drawingScene;
    MatrixStacks _matrixStacks;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    EventCustom* _projectionChangedEvent;
    EventCustom* _afterDrawEvent;
    EventCustom* _afterVisitEvent;
    EventCustom* _afterUpdateEvent;

    float _deltaTime;
    GLView* _openGLView;
    TextureCache* _textureCache;

    double _animationInterval;
    double _savedAnimationInterval;

    bool _displayStats;
    float _statsAccumulatedTime;
    float _frameRate;
    LabelAtlas* _fpsLabel;
    LabelAtlas* _drawCallsLabel;
    LabelAtlas* _verticesLabel;

    bool _paused;
    unsigned int _totalFrames;
    float _secondsPerFrame;

    Scene* _runningScene;
    Scene* _nextScene;
    bool _sendCleanupToScene;
    Vector<Scene*> _sceneStack;

    FrameClock* _frameClock;
    // Clock ticks of the last delta-time measurement.
    int64_t _lastUpdate;
    bool _nextDeltaTimeZero;

    Projection _projection;
    Size _winSizeInPoints;
    float _contentScaleFactor;

    Node* _notificationNode;
    std::function<void()> _frameDrawnCallback;
    std::function<void()> _purgeCallback;
    struct AfterVisitCallback
    {
        int order;
        std::weak_ptr<std::function<void()>> run;
    };
    std::vector<AfterVisitCallback> _afterVisitCallbacks;
    Renderer* _renderer;
    Console* _console;

    bool _statsLabelsDirty;

    // Smoothing state of the statistics.
    float _statsPrevDeltaTime;
    float _prevSecondsPerFrame;
    unsigned long _prevDrawCalls;
    unsigned long _prevVertices;

    friend class DirectorViewSink;
};

// The Director driven by the display link: the main loop draws a frame per
// tick unless the animation is stopped.
class DisplayLinkDirector : public Director
{
public:
    DisplayLinkDirector()
        : _animationStopped(false)
    {}

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    bool isAnimationStopped() const { return _animationStopped; }

protected:
    bool _animationStopped;
};

} // namespace kite
