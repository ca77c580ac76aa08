#pragma once
// A node that supplies the view and projection for drawing a scene. While a
// scene renders through a camera, that camera is the visiting camera, which
// nodes test against their camera masks.

#include "2d/Node.h"

namespace kite {

class Camera : public Node
{
public:
    // The camera being rendered; null outside a scene's render.
    static Camera* _visitingCamera;
    static Camera* getVisitingCamera() { return _visitingCamera; }

    // The camera's bit for node camera masks.
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

protected:
    Camera();
    ~Camera() override;

    unsigned short _cameraFlag;
};

} // namespace kite
