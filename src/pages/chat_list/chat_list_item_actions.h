#pragma once

#include "app/page_state.h"

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

class ChatListController;

// The swipe actions of one chat row (mark read or unread, pin, mute): how far they are
// open, animated. The list holds the one row whose actions are open; opening another row's
// closes the first.
class ChatListItemActions : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ChatListController.createItemActions")
    Q_PROPERTY(QString roomId READ roomId CONSTANT)
    // 0 shut, 1 open.
    Q_PROPERTY(double openness READ openness NOTIFY opennessChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY opennessChanged)

public:
    static constexpr std::chrono::milliseconds closeDuration{240};

    ChatListItemActions(ChatListController &list, QString roomId, QObject *parent = nullptr);
    ~ChatListItemActions() override;

    const QString &roomId() const { return roomId_; }
    double openness() const { return openness_; }
    // Open or opening.
    bool isOpen() const { return target_ > 0; }
    // The running animation, none between two.
    const QVariantAnimation *animation() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // Follows a swipe: the actions as far open as the finger moved them (0 to 1).
    Q_INVOKABLE void drag(double openness);

signals:
    void opennessChanged();

protected:
    void onInit() override;
    void release() override;

private:
    void animateTo(double target);
    void setOpenness(double openness);

    QPointer<ChatListController> list_;
    QString roomId_;
    LateField<std::unique_ptr<QVariantAnimation>> animation_;
    double openness_ = 0;
    double target_ = 0;
};

} // namespace zv
