#pragma once

#include "pages/chat/voice_recorder.h"

#include <QFile>
#include <QList>
#include <QStringList>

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
    };
    explicit ScriptedVoiceRecorder(Script script)
        : script_(std::move(script)) {}
    bool hasPermission() override { return script_.permission; }
    QStringList inputDevices() override { return script_.devices; }
    bool supportsAac() override { return false; }
    void start(const QString &path, bool) override { path_ = path; }
    void pause() override {}
    void resume() override {}
    QCoro::Task<QString> stop() override {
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
