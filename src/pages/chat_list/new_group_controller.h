#pragma once

#include "api/cached_stream_controller.h"
#include "app/page_state.h"
#include "pages/chat_details/group_photo.h"
#include "pages/chat_list/contact_picker.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

// The power levels a new app group starts with: the settings that shape the group need a
// moderator, the ones that can lock members out an administrator, and anyone may join calls.
QJsonObject newGroupPowerLevels();

// The line that counts the chosen members: "No one selected", "1 person selected", ...
QString selectedMembersLine(int count);

// The new group wizard: the members are picked (colleagues or Telegram contacts of one
// linked account), then the group is named, given a photo in the app, and made. A group that
// was made but has not reached the client yet is waited for again on the next try, never made
// a second time; the wait gives up after 30 s.
class NewGroupController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(zv::ContactPicker *picker READ picker CONSTANT)
    // 0 the members, 1 the details.
    Q_PROPERTY(int step READ step NOTIFY changed)
    // {userId, name, avatarUrl} per chosen member, in choosing order.
    Q_PROPERTY(QVariantList selected READ selected NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY changed)
    Q_PROPERTY(QUrl photoFile READ photoFile NOTIFY changed)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    // The typed text names a colleague who is neither found nor a contact.
    Q_PROPERTY(bool offerAddContact READ offerAddContact NOTIFY changed)
    Q_PROPERTY(QString addContactLabel READ addContactLabel NOTIFY changed)

public:
    enum Step { members = 0, details = 1 };
    static constexpr int messageDurationMs = 4000;

    explicit NewGroupController(ContactPickerEnvironment environment, QObject *parent = nullptr);
    ~NewGroupController() override;

    ContactPicker *picker() const { return picker_; }
    int step() const { return step_; }
    QVariantList selected() const;
    QStringList selectedIds() const;
    QString countLine() const { return selectedMembersLine(int(selection_.size())); }
    QString nextLabel() const;
    bool canGoNext() const;
    const QString &groupName() const { return groupName_; }
    void setGroupName(const QString &name);
    const QUrl &photoFile() const { return photoFile_; }
    bool hasPhoto() const { return photo_.has_value(); }
    const QString &errorText() const { return errorText_; }
    bool creating() const { return creating_; }
    bool offerAddContact() const;
    QString addContactLabel() const;

    Q_INVOKABLE void toggleMember(const QString &userId);
    Q_INVOKABLE void next();
    // Gives false when the page is left (the members step), true when it stays.
    Q_INVOKABLE bool back();
    // The system back action: true when it stayed on the page (a step back, or nothing while
    // creating); on the members step it gives false and the page is left as usual.
    bool stepBack();
    // The photo picker is open: the app lock waits until it closes.
    Q_INVOKABLE void setFilePickerOpen(bool open);
    // Kept while the page lives (its back handler).
    void holdSubscription(Subscription subscription) { held_ = std::move(subscription); }
    // Another "Create in" choice: the selection and the step start again.
    Q_INVOKABLE void selectLogin(const QString &loginId);
    Q_INVOKABLE void setPhotoFile(const QUrl &file);
    // A colleague added from the add-contact row is listed (not chosen).
    Q_INVOKABLE void contactAdded(const QString &userId, const QString &displayName,
                                  const QString &avatarUrl);
    Q_INVOKABLE void create();

    QCoro::Task<void> setPhotoFileTask(QUrl file);
    QCoro::Task<void> createTask();

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    void navigate(const QString &location);
    void leaveRequested();

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    QCoro::Task<QString> createAppGroup(std::shared_ptr<Client> client);
    QCoro::Task<QString> createTelegramGroup(TelegramBridgeLogin login);

    ContactPicker *picker_ = nullptr;
    int step_ = members;
    QList<Profile> selection_;
    QString groupName_;
    QUrl photoFile_;
    std::optional<AvatarImage> photo_;
    std::optional<QString> uploadedPhoto_;
    QString errorText_;
    bool creating_ = false;
    // The photo picker holds the app lock back.
    bool pickerOpen_ = false;
    Subscription held_;
    // Made by an earlier try but not yet in the client: the next try waits for it.
    std::optional<QString> madeAppRoom_;
    std::optional<QString> madeTelegramLogin_;
    std::optional<TelegramGroupCreated> madeTelegramGroup_;
};

} // namespace zv
