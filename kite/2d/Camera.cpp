#include "2d/Camera.h"

namespace kite {

Camera* Camera::_visitingCamera = nullptr;

Camera::Camera()
    : _cameraFlag(1)
{
}

Camera::~Camera()
{
    if (_visitingCamera == this)
        _visitingCamera = nullptr;
}

} // namespace kite
