#pragma once

#include "api/clock.h"
#include "api/user_directory_search_response.h"
#include "app/page_state.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("pages/text_avatar/text_avatar_editor.h")

namespace zv {

class DialogHost;
class TextAvatarEditorState;
struct TextAvatarResult;

inline const QString textAvatarAccountDataType = QStringLiteral("com.zavivari.text_avatar");

// What the profile page works with, given by the app (settings_page_factory.cpp).
struct EditProfileEnvironment {
    DialogHost *dialogs = nullptr;
    std::shared_ptr<Clock> clock = Clock::system();
    std::function<void(const QString &)> go;
    // Puts the text on the system clipboard.
    std::function<void(const QString &)> copyText;
};

// Sets the account's photo: an upload of the file and its address in the profile; none
// removes the photo.
struct AvatarFile {
    QByteArray bytes;
    QString name;
    QString mimeType;
};
QCoro::Task<void> setOwnAvatar(std::shared_ptr<Client> client, std::optional<AvatarFile> file);

// The Edit profile page of the active account: the name and photo others see (the server's
// profile), the status under the name (presence), the ID and the phone number the company
// bound to the account.
class EditProfileController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText WRITE setStatusText NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    // The name the photo falls back to: the display name, else the localpart.
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString localpart READ localpart NOTIFY changed)
    // "081-234-5678"; empty without a number.
    Q_PROPERTY(QString phone READ phone NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;
    static constexpr int statusMaxLength = 255;

    explicit EditProfileController(EditProfileEnvironment environment, QObject *parent = nullptr);

    QString nameText() const { return nameText_; }
    void setNameText(const QString &text);
    QString statusText() const { return statusText_; }
    void setStatusText(const QString &text);
    bool loaded() const { return loaded_; }
    bool saving() const { return saving_; }
    bool canSave() const;
    QString avatarUrl() const;
    bool hasAvatar() const;
    QString displayName() const;
    QString localpart() const;
    QString phone() const { return phone_.value_or(QString()); }

    Q_INVOKABLE void save();
    QCoro::Task<void> saveTask();
    Q_INVOKABLE void copyId();
    // Takes the photo off the profile (behind the error dialog).
    Q_INVOKABLE void removePhoto();
    QCoro::Task<void> removePhotoTask();
    QCoro::Task<void> refreshProfile();
    // "Use text": the editor starts at the stored text photo, else at the name's initials in
    // the default colour; Save sets the photo and keeps its text and colour.
    QString textPhotoInitialText() const;
    QColor textPhotoInitialColor() const;
    Q_INVOKABLE zv::TextAvatarEditorState *createTextPhotoEditor(QObject *view);
    QCoro::Task<void> applyTextPhoto(TextAvatarResult result);
    // "Open gallery": the picked picture, its longer side brought down to 1024 pixels.
    static constexpr int photoMaxDimension = 1024;
    Q_INVOKABLE void setPhotoFromFile(const QUrl &file);
    QCoro::Task<void> setPhotoFromFileTask(QString path);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;

private:
    QCoro::Task<void> loadValues(std::shared_ptr<Client> client, Ticket ticket);
    QCoro::Task<void> loadPhone(std::shared_ptr<Client> client, Ticket ticket);
    // Runs a change of the photo behind the error dialog, then loads the profile again.
    QCoro::Task<void> changePhoto(std::function<QCoro::Task<bool>()> change);

    EditProfileEnvironment env_;
    QString nameText_;
    QString statusText_;
    QString savedName_;
    QString savedStatus_;
    std::optional<Profile> profile_;
    std::optional<QString> phone_;
    bool loaded_ = false;
    bool saving_ = false;
};

} // namespace zv
