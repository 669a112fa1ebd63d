#pragma once

#include "calls/call_media_engine.h"
#include "calls/view_answer.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

Q_MOC_INCLUDE("calls/group_call_controller.h")

namespace zv {

class GroupCallController;

// One entry of the device menu.
struct CallDeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(callDeviceRow)
    Q_PROPERTY(QString deviceId MEMBER deviceId)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)
    // False only for the one entry that says there are none.
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString deviceId;
    QString label;
    bool selected = false;
    bool enabled = true;
    bool operator==(const CallDeviceRow &) const = default;
};

// Where a menu of this size opens for a control at `control` in a window of `window`: under the
// control, its right edge at the control's, or above the control when the space below is too
// short and the space above is not; kept inside the window.
QPointF callDeviceMenuPosition(QSizeF window, QRectF control, QSizeF menu);

// The menu of one device kind ("audioinput", "videoinput" or "audiooutput") of a call: `open`
// lists the kind's devices with the present one marked and shows them; the chosen one
// (`choose`) becomes the call's device of that kind; `dismiss` changes nothing.
class CallDeviceMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        zv::GroupCallController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QList<zv::CallDeviceRow> entries READ entries NOTIFY changed)
    // The menu waits for a choice.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit CallDeviceMenuModel(QObject *parent = nullptr);
    ~CallDeviceMenuModel() override;

    GroupCallController *controller() const { return controller_.data(); }
    void setController(GroupCallController *controller);
    const QString &kind() const { return kind_; }
    void setKind(const QString &kind);
    const QList<CallDeviceRow> &entries() const { return entries_; }
    bool shown() const { return answer_.open(); }

    Q_INVOKABLE void open();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void dismiss();
    // The menu's place in the window for the control that opened it.
    Q_INVOKABLE QPointF menuPosition(const QSizeF &window, const QRectF &control,
                                     const QSizeF &menu) const {
        return callDeviceMenuPosition(window, control, menu);
    }

    // Completes when the menu has closed and a chosen device is set.
    QCoro::Task<void> pick();

signals:
    void changed();

private:
    static QCoro::Task<std::optional<CallMediaDevice>>
    ask(QPointer<CallDeviceMenuModel> self, QList<CallMediaDevice> devices, QString selectedId);

    QPointer<GroupCallController> controller_;
    QString kind_;
    QList<CallMediaDevice> devices_;
    QList<CallDeviceRow> entries_;
    ViewAnswer<int> answer_;
    bool disposing_ = false;
};

} // namespace zv
