#pragma once

#include "app/startup_services.h"

struct mpv_handle;

namespace zv {

class MediaEngineException : public Exception {
public:
    using Exception::Exception;
};

// Audio and video playback through libmpv: one engine instance for the process, whose
// players are made by the media pages.
class MpvMediaEngine : public MediaEngine {
public:
    MpvMediaEngine();
    ~MpvMediaEngine() override;
    MpvMediaEngine(const MpvMediaEngine &) = delete;
    MpvMediaEngine &operator=(const MpvMediaEngine &) = delete;

    // Fails with MediaEngineException when libmpv cannot be set up.
    void initialise() override;
    // Fails with MediaEngineException when libmpv cannot render video into the app.
    void initVideoPlayback() override;
    QString soundCopiesFolder() const override;

    bool initialised() const { return handle_ != nullptr; }

private:
    mpv_handle *handle_ = nullptr;
};

} // namespace zv
