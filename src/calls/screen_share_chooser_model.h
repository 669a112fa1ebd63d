#pragma once

#include "calls/call_media_engine.h"
#include "calls/view_answer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

Q_MOC_INCLUDE("calls/group_call_controller.h")

namespace zv {

class GroupCallController;

// A screen or window the chooser offers.
struct ScreenSourceRow {
    Q_GADGET
    QML_VALUE_TYPE(screenSourceRow)
    Q_PROPERTY(QString sourceId MEMBER sourceId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool screen MEMBER screen)
    // The thumbnail as a PNG data address; empty without one (the view shows an icon).
    Q_PROPERTY(QString thumbnail MEMBER thumbnail)

public:
    QString sourceId;
    QString name;
    bool screen = true;
    QString thumbnail;
    bool operator==(const ScreenSourceRow &) const = default;
};

// The call's screen share control: `toggle` stops a running share at once, or lists the
// screens and waits in `shown` for the view's choice (`choose`, or `dismiss`), then shares the
// chosen one. A failure ("No screen capture sources", "Screen capture failed") shows as
// `errorText` and stays with the call's media error.
class ScreenShareChooserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        zv::GroupCallController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QList<zv::ScreenSourceRow> sources READ sources NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit ScreenShareChooserModel(QObject *parent = nullptr);
    ~ScreenShareChooserModel() override;

    GroupCallController *controller() const { return controller_.data(); }
    void setController(GroupCallController *controller);
    const QList<ScreenSourceRow> &sources() const { return sources_; }
    bool shown() const { return answer_.open(); }
    QString errorText() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void dismiss();

    QCoro::Task<void> toggleTask();

signals:
    void changed();

private:
    static QCoro::Task<std::optional<QString>> ask(QPointer<ScreenShareChooserModel> self,
                                                   QList<CallCaptureSource> sources);

    QPointer<GroupCallController> controller_;
    QList<ScreenSourceRow> sources_;
    ViewAnswer<QString> answer_;
    QMetaObject::Connection controllerChanged_;
    bool running_ = false;
    bool disposing_ = false;
};

} // namespace zv
