#pragma once

#include "app/page_state.h"
#include "pages/chat_list/contact_picker.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

// The new chat page: one colleague or, in a linked Telegram account, one Telegram contact,
// picked to open the direct chat with them. One chat opens at a time; while it opens the
// page is busy.
class NewChatController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(zv::ContactPicker *picker READ picker CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The person whose chat is opening; empty while not busy.
    Q_PROPERTY(QString openingUserId READ openingUserId NOTIFY changed)
    // A bridge is configured but no Telegram account is linked: the page offers to link one.
    Q_PROPERTY(bool telegramEntryShown READ telegramEntryShown NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    explicit NewChatController(ContactPickerEnvironment environment, QObject *parent = nullptr);
    ~NewChatController() override;

    ContactPicker *picker() const { return picker_; }
    bool busy() const { return !openingUserId_.isEmpty(); }
    const QString &openingUserId() const { return openingUserId_; }

    bool telegramEntryShown() const;

    Q_INVOKABLE void openChatWith(const QString &userId);
    // "Connect Telegram": where an account is linked.
    Q_INVOKABLE void connectTelegram();
    QCoro::Task<void> openChatWithTask(QString userId);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    // The view goes there ("/rooms/<id>").
    void navigate(const QString &location);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::function<void()> openTelegramLink_;
    ContactPicker *picker_ = nullptr;
    QString openingUserId_;
};

} // namespace zv
