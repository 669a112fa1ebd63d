#pragma once

#include "app/exception_to_user_text.h"
#include "services/l10n.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace zv {

// The transition length of the app's animated parts: none when the platform asks for no
// animations.
inline std::chrono::milliseconds
animationDuration(bool animationsDisabled,
                  std::chrono::milliseconds fallback = std::chrono::milliseconds(240)) {
    return animationsDisabled ? std::chrono::milliseconds(0) : fallback;
}

// What the progress dialog of a running task shows: the progress and title while it runs,
// the error's text and a Close button after it failed.
class LoadingDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Loading dialogs are opened by the app")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(double progress READ progressValue NOTIFY changed)
    Q_PROPERTY(bool determinate READ determinate NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)

public:
    LoadingDialog(std::optional<QString> title, std::optional<ExceptionContext> context,
                  QObject *parent = nullptr);

    // The given title, or "Loading…".
    QString title() const;
    bool failed() const { return error_ != nullptr; }
    double progressValue() const { return progress_.value_or(0.0); }
    bool determinate() const { return progress_.has_value(); }
    QString errorText() const;
    QString closeLabel() const { return qtTrId("close"); }

    void setProgress(std::optional<double> progress);
    void setError(std::exception_ptr error);
    const std::exception_ptr &error() const { return error_; }

    // The Close button, shown after a failure.
    Q_INVOKABLE void close();

signals:
    void changed();
    void closeRequested();

private:
    std::optional<QString> title_;
    std::optional<ExceptionContext> context_;
    std::optional<double> progress_;
    std::exception_ptr error_;
};

} // namespace zv
