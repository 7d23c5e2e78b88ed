#include "DirectLinker/ViewFollowing.hpp"
#include "util/Boundary.hpp"

#include "DirectLinker/CameraPose.hpp"
#include "ui/PaletteRefresh.hpp"
#include "util/Log.hpp"

#include <exception>
#include <memory>

namespace renderlink {

namespace {

// The observer of the 3D view's camera. One process-wide instance; it remembers the sight it is attached
// to, so a second attachment to the same sight does not register it twice (every pose would go twice).
class MySightObserver : public Modeler::ISightObserver {
public:
    MySightObserver() = default;
    MySightObserver(const MySightObserver&) = delete;
    MySightObserver& operator=(const MySightObserver&) = delete;
    ~MySightObserver() override { detach(); }

    void attach(const Modeler::SightPtr& newSight, renderer::Session newSession) {
        const Modeler::SightPtr current = sight.lock();
        if (current != nullptr && current != newSight) {
            current->Detach(*this);
        }
        session = newSession;
        lastCamera = newSight->GetCamera();
        if (current != newSight) {
            newSight->Attach(*this);
        }
        sight = newSight;
        send(newSight->GetCamera());
    }

    void detach() {
        if (const Modeler::SightPtr current = sight.lock()) {
            current->Detach(*this);
        }
        sight.reset();
        session = 0;
    }

    bool attached() const { return !sight.expired(); }

    void SourceDestroyed(Modeler::Sight*) override {
        // The sight goes with the host's 3D view; nothing is left to detach from.
        if (sight.expired()) {
            sight.reset();
            session = 0;
        }
    }

    void CameraChanged(const Modeler::Camera& camera) override {
        try {
            if (camera.IsNear(lastCamera, kCameraTolerance)) {
                return; // small movements are not sent; they count once they add up
            }
            lastCamera = camera;
            if (session != 0) {
                send(camera);
            }
        } catch (...) {
            // The host's observer call: nothing may escape into the host.
            VEXA_LOG_CAUGHT(err, "");
        }
    }

private:
    void send(const Modeler::Camera& camera) const {
        const CameraPose pose = cameraPose(camera);
        renderer::rendererLibrary().SendCameraTransformFov(session, pose.data(), liveFieldOfView(camera));
    }

    Modeler::Camera lastCamera;          // the camera last sent, or taken at attachment
    renderer::Session session = 0;       // where poses go
    std::weak_ptr<Modeler::Sight> sight; // the host's; attached to while it lives
};

MySightObserver viewObserver;

} // namespace

bool attachViewFollowing(const Modeler::SightPtr& sight, renderer::Session session) {
    if (sight == nullptr || session == 0) {
        VEXA_LOG_WARN("View following needs a 3D view and a renderer session; nothing is attached.");
        return false;
    }
    viewObserver.attach(sight, session);
    ui::SetPaletteViewFollowing(true);
    return true;
}

void detachViewFollowing() {
    viewObserver.detach();
    ui::SetPaletteViewFollowing(false);
}

bool isViewFollowingAttached() {
    return viewObserver.attached();
}

} // namespace renderlink
