#pragma once
// The stages of one frame after its update, in the order the Director runs
// them, each timed: visit (the scene walk queueing commands), submission (the
// renderer's batching and GL calls), GPU wait (glFinish) and present (the
// view's buffer swap). Shared by the bunnymarks that report the frame split.
#include <GLES2/gl2.h>

#include <chrono>

#include "kite/2d/Camera.h"
#include "kite/2d/Scene.h"
#include "kite/director/Director.h"
#include "kite/platform/GLView.h"
#include "kite/renderer/Renderer.h"

namespace kite {
namespace bench {

// Runs `inside` with the scene's camera visiting and the matrix stacks set
// as the Director sets them for a frame of that camera.
template <typename Inside>
void withSceneCamera(Scene* scene, Inside&& inside)
{
    Director* director = Director::getInstance();
    Camera* camera = scene->getDefaultCamera();
    Camera::_visitingCamera = camera;
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, camera->getViewProjectionMatrix());
    inside();
    director->popMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    Camera::_visitingCamera = nullptr;
}

// Adds the milliseconds of visit, submission, GPU wait and present to
// stages[0] to stages[3].
inline void visitRenderPresent(Scene* scene, double* stages)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    const auto t0 = Clock::now();
    renderer->clear();
    renderer->resetDrawCounters();
    Clock::time_point t1;
    withSceneCamera(scene, [&] {
        scene->visit(renderer, scene->getNodeToParentTransform(), 0);
        t1 = Clock::now();
        renderer->render();
    });
    const auto t2 = Clock::now();
    glFinish();
    const auto t3 = Clock::now();
    director->getOpenGLView()->swapBuffers();
    const auto t4 = Clock::now();
    stages[0] += ms(t1 - t0);
    stages[1] += ms(t2 - t1);
    stages[2] += ms(t3 - t2);
    stages[3] += ms(t4 - t3);
}

} // namespace bench
} // namespace kite
