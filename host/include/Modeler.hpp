#pragma once
// The host's 3D view: its camera, the sight that owns it, and observers of camera changes.

#include "GSRoot.hpp"
#include "HostExport.hpp"
#include "ModelerAPI.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace Modeler {

// A 3D window camera. Coordinates in metres, angles in radians.
class VEXAHOST_API Camera {
public:
    Camera() = default;
    Camera(ModelerAPI::Vertex viewPoint, ModelerAPI::Vertex targetPoint, double rollAngle, double fieldOfView)
        : viewPoint(viewPoint), targetPoint(targetPoint), rollAngle(rollAngle), fieldOfView(fieldOfView) {}

    const ModelerAPI::Vertex& GetViewPoint() const { return viewPoint; }
    const ModelerAPI::Vertex& GetTargetPoint() const { return targetPoint; }
    double GetRollAngle() const { return rollAngle; }
    double GetFieldOfView() const { return fieldOfView; }

    // True when every coordinate and angle differs by at most `tolerance`.
    bool IsNear(const Camera& other, double tolerance) const;

private:
    ModelerAPI::Vertex viewPoint;
    ModelerAPI::Vertex targetPoint{0, 1, 0};
    double rollAngle = 0;
    double fieldOfView = 1.0471975511965976; // 60 degrees
};

class Sight;

class VEXAHOST_API ISightObserver : public GS::EventObserver {
public:
    ~ISightObserver() override;
    virtual void SourceDestroyed(Sight*) {}
    virtual void CameraChanged(const Camera&) {}
    virtual void VectorShadowSettingsChanged() {}
    virtual void SunSettingsChanged() {}
    virtual void ZoomDefChanged() {}
};

// The 3D window's view. The host moves the camera; attached observers hear of every change.
class VEXAHOST_API Sight {
public:
    Sight() = default;
    ~Sight();
    Sight(const Sight&) = delete;
    Sight& operator=(const Sight&) = delete;

    Camera GetCamera() const;
    // Registers the observer; a second call registers it a second time (it then hears every change
    // twice). Detach removes one registration.
    void Attach(ISightObserver& observer);
    void Detach(ISightObserver& observer);

    // Host side.
    void SetCamera(const Camera& camera); // notifies the observers on the calling thread
    std::size_t ObserverCount() const;    // registrations

private:
    mutable std::mutex stateMutex; // guards camera and observers
    Camera camera;
    std::vector<ISightObserver*> observers;
};

using SightPtr = std::shared_ptr<Sight>;

// Reads attributes (materials, textures) while the host exports a model.
class VEXAHOST_API IAttributeReader {
public:
    virtual ~IAttributeReader();
};

} // namespace Modeler
