#include "media/mpv_media_engine.h"

#include "media/mpv_shutdown.h"

#include <QDir>
#include <QStandardPaths>

#include <clocale>
#include <mpv/client.h>

namespace zv {

namespace {
QString mpvError(int code) {
    return QString::fromUtf8(mpv_error_string(code));
}
} // namespace

MpvMediaEngine::MpvMediaEngine() = default;

MpvMediaEngine::~MpvMediaEngine() {
    MpvShutdown::terminateLater(handle_);
}

void MpvMediaEngine::initialise() {
    if (handle_) {
        return;
    }
    // libmpv refuses to start under any numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle) {
        throw MediaEngineException(QStringLiteral("libmpv could not be created"));
    }
    // Nothing plays until a page asks; no window, no terminal, no user configuration.
    mpv_set_option_string(handle, "config", "no");
    mpv_set_option_string(handle, "terminal", "no");
    mpv_set_option_string(handle, "idle", "yes");
    mpv_set_option_string(handle, "vo", "null");
    mpv_set_option_string(handle, "video", "no");
    if (const int result = mpv_initialize(handle); result < 0) {
        MpvShutdown::terminateLater(handle);
        throw MediaEngineException(QStringLiteral("libmpv could not be initialised: ") +
                                   mpvError(result));
    }
    handle_ = handle;
}

void MpvMediaEngine::initVideoPlayback() {
    if (!handle_) {
        throw MediaEngineException(QStringLiteral("The media engine is not initialised"));
    }
    // Video frames reach the views through libmpv's render API.
    if (const int result = mpv_set_property_string(handle_, "vo", "libmpv"); result < 0) {
        throw MediaEngineException(QStringLiteral("libmpv cannot render video: ") +
                                   mpvError(result));
    }
}

QString MpvMediaEngine::soundCopiesFolder() const {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("zavivari-sounds"));
}

} // namespace zv
