#pragma once

#include "app/page_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The composer's attach menu: whether its popup shows, and the keyboard focus it holds while
// it does. The view opens and closes the popup as `shown` says and reports a close of its
// own (Escape, a press outside) through `close`. Once disposed, the flag is false and stays.
class AttachMenuState : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit AttachMenuState(QObject *parent = nullptr);
    ~AttachMenuState() override;

    bool shown() const { return shown_; }
    Q_INVOKABLE void open() { setShown(true); }
    Q_INVOKABLE void close() { setShown(false); }

signals:
    void shownChanged();
    // The menu gives up the keyboard focus for good (its page goes).
    void focusReleased();

protected:
    // The shown flag (announced false when it was true), then the focus.
    void release() override;

private:
    void setShown(bool shown);

    bool shown_ = false;
};

} // namespace zv
