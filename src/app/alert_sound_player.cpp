#include "app/alert_sound_player.h"

#include "api/async.h"
#include "api/logger.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

AlertSoundPlayer::AlertSoundPlayer(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {}

AlertSoundPlayer::~AlertSoundPlayer() {
    ++generation_;
    releasePlayer();
}

QString AlertSoundPlayer::resourcePath(const QString &name) {
    return QStringLiteral(":/sounds/") + name + QStringLiteral(".mp3");
}

QString AlertSoundPlayer::copySound(const QString &folder, const QString &name) {
    QFile resource(resourcePath(name));
    if (folder.isEmpty() || name.contains(QLatin1Char('/')) ||
        !resource.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = resource.readAll();
    if (!QDir().mkpath(folder)) {
        return {};
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".mp3"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
        return path;
    }
    existing.close();
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        return {};
    }
    return path;
}

void AlertSoundPlayer::play(const QString &name, bool loop) {
    const int generation = ++generation_;
    releasePlayer();
    runDetached(start(name, loop, generation, false));
}

void AlertSoundPlayer::stop() {
    ++generation_;
    releasePlayer();
}

QCoro::Task<void> AlertSoundPlayer::start(QString name, bool loop, int generation, bool retried) {
    QPointer<AlertSoundPlayer> self(this);
    const QString folder = environment_.copiesFolder;
    const QFuture<QString> copying =
        QtConcurrent::run([folder, name] { return copySound(folder, name); });
    const QString path = co_await copying;
    if (!self || generation != generation_) {
        co_return;
    }
    const QString warning =
        loop ? environment_.loopWarning.value_or(QStringLiteral("Unable to play ringtone"))
             : environment_.onceWarning;
    if (path.isEmpty()) {
        Logger::instance().warning(warning, QString(QStringLiteral("no copy of ") + name));
        co_return;
    }
    MediaPlayer *player =
        environment_.createPlayer ? environment_.createPlayer() : MediaPlayer::create();
    if (!player) {
        Logger::instance().warning(warning, QStringLiteral("no media player"));
        co_return;
    }
    player->setParent(this);
    player_ = player;
    connect(player, &MediaPlayer::opened, this, [this, player, path] {
        if (player_ == player) {
            player->play();
            emit started(path);
        }
    });
    connect(player, &MediaPlayer::completed, this, [this, player, loop] {
        if (player_ != player) {
            return;
        }
        if (loop) {
            player->seek(0);
            player->play();
        } else {
            releasePlayer();
        }
    });
    connect(player, &MediaPlayer::failed, this,
            [this, player, warning, name, loop, generation, retried](const QString &error) {
                if (player_ != player) {
                    return;
                }
                releasePlayer();
                if (environment_.retryWarning && !retried) {
                    Logger::instance().warning(*environment_.retryWarning, error);
                    retryLater(name, loop, generation);
                } else {
                    Logger::instance().warning(warning, error);
                }
            });
    player->open(path);
}

void AlertSoundPlayer::retryLater(QString name, bool loop, int generation) {
    QTimer::singleShot(retryDelay, this, [this, name, loop, generation] {
        if (generation == generation_) {
            runDetached(start(name, loop, generation, true));
        }
    });
}

void AlertSoundPlayer::releasePlayer() {
    if (MediaPlayer *player = player_.data()) {
        player_ = nullptr;
        player->disconnect(this);
        player->pause();
        player->deleteLater();
    }
}

} // namespace zv
