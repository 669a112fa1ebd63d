#pragma once

#include "api/exception.h"
#include "pages/chat/voice_recorder.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <memory>

namespace zv {

// A recorder whose input is scripted: a level of -20 dBFS, and a file of the given size
// written when it stops.
class ScriptedVoiceRecorder : public VoiceRecorderBackend {
public:
    struct Script {
        QStringList devices{QStringLiteral("Null Input")};
        qint64 bytes = 32000;
        bool permission = true;
        // Levels in turn, in place of -20 dBFS throughout.
        QList<double> dbfs;
        // Stopping leaves a folder (holding one file) where the recording should be, which
        // cannot be read as a file; its path is added to `folders` for the test to remove.
        bool unreadable = false;
        std::shared_ptr<QStringList> folders = std::make_shared<QStringList>();
        // The start fails with this text.
        QString startError;
        // What each start was asked for, in turn.
        std::shared_ptr<QList<VoiceRecordingOptions>> starts =
            std::make_shared<QList<VoiceRecordingOptions>>();
        // Where each start was to record, in turn.
        std::shared_ptr<QStringList> paths = std::make_shared<QStringList>();
    };
    explicit ScriptedVoiceRecorder(Script script)
        : script_(std::move(script)) {}
    bool hasPermission() override { return script_.permission; }
    QStringList inputDevices() override { return script_.devices; }
    bool supportsAac() override { return false; }
    void start(const QString &path, const VoiceRecordingOptions &options) override {
        script_.starts->append(options);
        script_.paths->append(path);
        if (!script_.startError.isEmpty()) {
            throw Exception(script_.startError);
        }
        path_ = path;
    }
    void pause() override {}
    void resume() override {}
    QCoro::Task<QString> stop() override {
        if (script_.unreadable) {
            QDir().mkpath(path_);
            QFile inside(QDir(path_).filePath(QStringLiteral("part")));
            if (inside.open(QIODevice::WriteOnly)) {
                inside.write(QByteArray(script_.bytes, '\0'));
            }
            script_.folders->append(path_);
            co_return path_;
        }
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(script_.bytes, '\0'));
        }
        co_return path_;
    }
    void cancel() override {}
    double levelDbfs() override {
        return script_.dbfs.isEmpty() ? -20 : script_.dbfs[next_++ % script_.dbfs.size()];
    }

private:
    Script script_;
    qsizetype next_ = 0;
    QString path_;
};

} // namespace zv
