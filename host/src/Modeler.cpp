#include "Modeler.hpp"
#include "HostThreads.hpp"

#include <algorithm>
#include <cmath>

namespace Modeler {

namespace {

bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

bool near(const ModelerAPI::Vertex& a, const ModelerAPI::Vertex& b, double tolerance) {
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}

} // namespace

bool Camera::IsNear(const Camera& other, double tolerance) const {
    return near(viewPoint, other.viewPoint, tolerance) && near(targetPoint, other.targetPoint, tolerance) &&
           near(rollAngle, other.rollAngle, tolerance) && near(fieldOfView, other.fieldOfView, tolerance);
}

ISightObserver::~ISightObserver() = default;
IAttributeReader::~IAttributeReader() = default;

Sight::~Sight() {
    std::vector<ISightObserver*> remaining;
    {
        std::lock_guard lock(stateMutex);
        remaining.swap(observers);
    }
    // Each observer hears it once, however often it was attached.
    std::sort(remaining.begin(), remaining.end());
    remaining.erase(std::unique(remaining.begin(), remaining.end()), remaining.end());
    for (ISightObserver* observer : remaining) {
        observer->SourceDestroyed(this);
    }
}

Camera Sight::GetCamera() const {
    if (!HostThreads::admits("Modeler::Sight::GetCamera")) {
        return Camera();
    }
    std::lock_guard lock(stateMutex);
    return camera;
}

void Sight::Attach(ISightObserver& observer) {
    if (!HostThreads::admits("Modeler::Sight::Attach")) {
        return;
    }
    // Every call registers the observer once more, as the host does: an observer attached twice hears
    // every change twice.
    std::lock_guard lock(stateMutex);
    observers.push_back(&observer);
}

void Sight::Detach(ISightObserver& observer) {
    if (!HostThreads::admits("Modeler::Sight::Detach")) {
        return;
    }
    // One registration goes per call, the earliest first.
    std::lock_guard lock(stateMutex);
    if (const auto it = std::find(observers.begin(), observers.end(), &observer); it != observers.end()) {
        observers.erase(it);
    }
}

void Sight::SetCamera(const Camera& newCamera) {
    std::vector<ISightObserver*> toNotify;
    {
        std::lock_guard lock(stateMutex);
        camera = newCamera;
        toNotify = observers;
    }
    // Observers run without the lock: they may read the camera, attach or detach. Each registration
    // hears the change once.
    for (ISightObserver* observer : toNotify) {
        {
            std::lock_guard lock(stateMutex);
            if (std::find(observers.begin(), observers.end(), observer) == observers.end()) {
                continue; // detached by an earlier observer
            }
        }
        observer->CameraChanged(newCamera);
    }
}

std::size_t Sight::ObserverCount() const {
    std::lock_guard lock(stateMutex);
    return observers.size();
}

} // namespace Modeler
