#include "message_view/audio_playback.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "media/attachment_download.h"
#include "media/playback_files.h"
#include "message_view/voice_waveform.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "services/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace zv {

namespace {

constexpr int openLimitMs = 20000;

} // namespace

AudioPlayback::AudioPlayback(PlayerFactory players, Fetcher fetcher, QString temporaryFolder,
                             QObject *parent)
    : QObject(parent)
    , players_(std::move(players))
    , fetcher_(std::move(fetcher))
    , temporaryFolder_(std::move(temporaryFolder)) {
    openLimit_.setSingleShot(true);
    openLimit_.setInterval(openLimitMs);
    connect(&openLimit_, &QTimer::timeout, this, [this] { fail(qtTrId("audioCannotBePlayed")); });
    errorTimer_.setSingleShot(true);
    errorTimer_.setInterval(errorShownMs);
    connect(&errorTimer_, &QTimer::timeout, this, [this] {
        errorText_.clear();
        emit errorTextChanged();
    });
}

namespace {

// A small file the player has let go of, and the folder made for it; removing them is quick.
void removeVoiceFile(const QString &path) {
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).path());
}

} // namespace

AudioPlayback::~AudioPlayback() {
    delete player_.data();
    removeFile();
}

AudioPlayback &AudioPlayback::instance() {
    static AudioPlayback playback(
        [] { return MediaPlayer::create(); },
        [](Event event, std::function<void(qint64)> onProgress) -> QCoro::Task<QByteArray> {
            const MatrixFile file =
                co_await getAttachment(std::move(event), false, std::move(onProgress));
            co_return file.bytes;
        },
        QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    return playback;
}

double AudioPlayback::voicePlaybackSpeed() const {
    return store_ ? store_->getDouble(voicePlaybackSpeedKey).value_or(1) : 1;
}

QString AudioPlayback::bannerText() const {
    if (!player_) {
        return {};
    }
    const QString duration =
        player_->duration() < 0 ? QStringLiteral("--:--") : formatMinSec(player_->duration());
    return QStringLiteral("🎙️ ") + formatMinSec(player_->position()) + QStringLiteral(" / ") +
           duration + QStringLiteral(" - ") + senderName_;
}

QString AudioPlayback::bannerRoute() const {
    if (playingEventId_.isEmpty() || roomId_.isEmpty()) {
        return {};
    }
    return QStringLiteral("/rooms/") + roomId_ + QStringLiteral("?event=") + playingEventId_;
}

QCoro::Task<void> AudioPlayback::toggle(Event event, QString senderName) {
    if (downloading_ && playingEventId_ == event.eventId) {
        co_return;
    }
    setBannerShown(false);
    if (player_ && playingEventId_ == event.eventId && !player_->atEnd()) {
        player_->togglePlay();
        co_return;
    }
    stopPlayback();
    const int generation = ++generation_;
    playingEventId_ = event.eventId;
    senderName_ = std::move(senderName);
    roomId_ = event.room ? event.room->id() : QString();
    downloading_ = true;
    tileGone_ = false;
    progress_ = -1;
    emit changed();
    emit progressChanged();

    const std::optional<MessageAttachment> attachment = messageAttachmentOf(event);
    const std::optional<qint64> size = attachment ? attachment->size : std::nullopt;
    const QString mediaId = attachment ? attachment->uri.toString() : event.eventId;
    const QJsonObject info = event.content.value(QStringLiteral("info")).toObject();
    const QString name = voicePlaybackFileName(
        mediaId, event.content.value(QStringLiteral("filename")).toString(body(event)),
        info.value(QStringLiteral("mimetype")).toString());
    QString path;
    QPointer<AudioPlayback> self = this;
    auto onProgress = [self, generation, size](qint64 received) {
        if (!self || self->generation_ != generation || !size || *size < 1) {
            return;
        }
        const double share = double(received) / double(*size);
        self->progress_ = share >= 1 ? -1 : share;
        emit self->progressChanged();
    };
    try {
        QByteArray bytes = co_await fetcher_(std::move(event), onProgress);
        if (!self || self->generation_ != generation) {
            co_return;
        }
        // A folder of its own in the temporary folder, which goes with the file.
        auto write = [base = temporaryFolder_, name, bytes = std::move(bytes)] {
            QTemporaryDir folder(QDir(base).filePath(QStringLiteral("voice_message_XXXXXX")));
            if (!folder.isValid()) {
                throw Exception(QStringLiteral("Unable to write the audio file"));
            }
            const QString written = QDir(folder.path()).filePath(name);
            QSaveFile file(written);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                !file.commit()) {
                throw Exception(QStringLiteral("Unable to write the audio file"));
            }
            folder.setAutoRemove(false);
            return written;
        };
        path = co_await onThreadPool(std::move(write));
    } catch (const std::exception &e) {
        if (!self || self->generation_ != generation) {
            co_return;
        }
        Logger::instance().verbose(QStringLiteral("Could not download or play audio file"),
                                   QString::fromUtf8(e.what()));
        fail(describeError_ ? describeError_(std::current_exception())
                            : qtTrId("somethingWentWrong"));
        co_return;
    }
    if (!self || self->generation_ != generation) {
        // Another message took over meanwhile; this one's file goes.
        removeVoiceFile(path);
        co_return;
    }
    if (tileGone_) {
        // Its bubble left while the file came: nothing would show what plays, or stop it.
        removeVoiceFile(path);
        stopPlayback();
        co_return;
    }
    downloading_ = false;
    filePath_ = path;
    MediaPlayer *player = players_ ? players_() : nullptr;
    if (!player) {
        fail(qtTrId("audioCannotBePlayed"));
        co_return;
    }
    player->setParent(this);
    player_ = player;
    connect(player, &MediaPlayer::completed, this, [this, player] {
        if (player_ == player) {
            stopPlayback();
        }
    });
    connect(player, &MediaPlayer::failed, this,
            [this, player](const QString &error, bool unsupported) {
                if (player_ != player) {
                    return;
                }
                Logger::instance().warning(QStringLiteral("Unable to play audio message"), error);
                fail(unsupported ? qtTrId("audioCannotBePlayed") : qtTrId("somethingWentWrong"));
            });
    connect(player, &MediaPlayer::opened, this, [this, player] {
        if (player_ != player) {
            return;
        }
        openLimit_.stop();
        player->setSpeed(voicePlaybackSpeed());
        player->play();
    });
    connect(player, &MediaPlayer::positionChanged, this, &AudioPlayback::bannerTextChanged);
    connect(player, &MediaPlayer::playingChanged, this, &AudioPlayback::bannerTextChanged);
    emit changed();
    openLimit_.start();
    player->open(path);
}

void AudioPlayback::cycleSpeed() {
    if (!player_) {
        return;
    }
    const double speed = nextVoicePlaybackSpeed(player_->speed());
    player_->setSpeed(speed);
    if (store_) {
        runDetached(store_->setDouble(voicePlaybackSpeedKey, speed));
    }
}

void AudioPlayback::stopPlayback() {
    ++generation_;
    openLimit_.stop();
    const bool had = player_ || !playingEventId_.isEmpty();
    if (MediaPlayer *player = player_.data()) {
        player_ = nullptr;
        player->pause();
        player->deleteLater();
    }
    removeFile();
    playingEventId_.clear();
    downloading_ = false;
    setBannerShown(false);
    if (had) {
        emit changed();
    }
}

void AudioPlayback::bannerToggle() {
    if (!player_) {
        return;
    }
    if (player_->atEnd()) {
        player_->seek(0);
        return;
    }
    player_->togglePlay();
}

void AudioPlayback::tileShown(const QString &eventId) {
    if (eventId == playingEventId_) {
        tileGone_ = false;
        setBannerShown(false);
    }
}

void AudioPlayback::tileHidden(const QString &eventId) {
    if (eventId != playingEventId_) {
        return;
    }
    if (downloading_) {
        tileGone_ = true;
        return;
    }
    if (player_ && player_->playing() && !player_->atEnd()) {
        setBannerShown(true);
    } else {
        stopPlayback();
    }
}

void AudioPlayback::fail(const QString &text) {
    stopPlayback();
    errorText_ = text;
    emit errorTextChanged();
    errorTimer_.start();
}

void AudioPlayback::setBannerShown(bool shown) {
    if (bannerShown_ != shown) {
        bannerShown_ = shown;
        emit bannerChanged();
    }
}

void AudioPlayback::removeFile() {
    if (!filePath_.isEmpty()) {
        removeVoiceFile(filePath_);
        filePath_.clear();
    }
}

} // namespace zv
