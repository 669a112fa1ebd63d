/*
 * Loads, edits and saves the active account's own name, status and photo. An account change clears
 * the form and starts two independent loads, one for the name and status, one for the phone
 * number. Saving sends the texts that differ from the last saved ones, reads the profile again and
 * then goes to the settings page. Each photo change is packed into a function for changePhoto,
 * which runs it behind the error dialog and refreshes the profile. Code that resumes after a wait
 * checks its ticket before it writes to the page, since the account may have changed meanwhile.
 */
#include "pages/settings/edit_profile_controller.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/on_thread_pool.h"
#include "app/avatar.h"
#include "app/exception_to_user_text.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "company/signin/thai_mobile_number.h"
#include "media/image_computations.h"
#include "pages/settings/settings_home_controller.h"
#include "pages/text_avatar/text_avatar.h"
#include "pages/text_avatar/text_avatar_editor.h"
#include "services/l10n.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

namespace zv {

namespace {
const QString settingsLocation = QStringLiteral("/rooms/settings");
} // namespace

// Without a file the address stays empty, and the empty avatar_url takes the photo off. The upload
// runs first because its result is the address to store; if it throws, the profile field is left
// as it was.
QCoro::Task<void> setOwnAvatar(std::shared_ptr<Client> client, std::optional<AvatarFile> file) {
    QString address;
    if (file) {
        address = co_await client->uploadContentChecked(file->bytes, file->name, file->mimeType);
    }
    const QJsonObject body{{QStringLiteral("avatar_url"), address}};
    co_await client->setOwnProfileField(QStringLiteral("avatar_url"), body);
}

EditProfileController::EditProfileController(EditProfileEnvironment environment, QObject *parent)
    : PageState(parent)
    , env_(std::move(environment)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &EditProfileController::changed);
}

void EditProfileController::onActiveClientChanged(const std::shared_ptr<Client> &previous) {
    Q_UNUSED(previous);
    // Must come before the tickets below are taken: they belong to the new generation, while loads
    // and saves begun for the previous account find theirs ended and drop their results.
    bumpGeneration();
    loaded_ = false;
    // A save still waiting for the previous account returns at its ended ticket without reaching
    // its own reset of this flag, so it is cleared here. Otherwise canSave would stay false for
    // the new account.
    saving_ = false;
    profile_.reset();
    phone_.reset();
    nameText_.clear();
    statusText_.clear();
    savedName_.clear();
    savedStatus_.clear();
    // Sent before the account check, so that without an account the page shows blank fields
    // instead of the previous account's.
    emit changed();
    const std::shared_ptr<Client> &client = activeClient();
    if (!client || !client->userID()) {
        return;
    }
    // Two separate tasks, so a slow phone lookup does not hold back the form.
    runDetached(loadValues(client, ticket()));
    runDetached(loadPhone(client, ticket()));
}

QCoro::Task<void> EditProfileController::loadValues(std::shared_ptr<Client> client, Ticket ticket) {
    const QString userId = client->userID().value_or(QString());
    std::exception_ptr failure;
    std::optional<Profile> profile;
    std::optional<CachedPresence> presence;
    // Both are asked at once; the form waits for the profile, then for the presence.
    QCoro::Task<Profile> profileRequest = client->fetchOwnProfile();
    QCoro::Task<CachedPresence> presenceRequest = client->fetchCurrentPresence(userId);
    // One try covers both waits: if either request throws, none of the fields are filled, and
    // loaded_ stays false, which keeps canSave false.
    try {
        profile = co_await std::move(profileRequest);
        presence = co_await std::move(presenceRequest);
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to load the own profile"), failure);
    }
    // Checked before the failure, so an error of an account that is no longer active shows no
    // message here.
    if (!ticket) {
        co_return;
    }
    if (failure) {
        // The fields stay disabled.
        emit messageShown(exceptionToUserText(failure), messageDurationMs);
        co_return;
    }
    profile_ = profile;
    const QString name = profile->displayName.value_or(QString());
    // An account without a name gets its localpart in the field: for @anna:example.org that is
    // "anna". The same text becomes the saved name below, so Save stays off until the user changes
    // it.
    nameText_ = name.isEmpty() ? matrixIdLocalpart(userId).value_or(userId) : name;
    statusText_ = presence->statusMsg.value_or(QString());
    // The saved texts are kept trimmed because canSave and saveTask compare them with trimmed
    // input.
    savedName_ = nameText_.trimmed();
    savedStatus_ = statusText_.trimmed();
    loaded_ = true;
    emit changed();
}

QCoro::Task<void> EditProfileController::loadPhone(std::shared_ptr<Client> client, Ticket ticket) {
    // Without a number the row shows none.
    const std::optional<QString> address = co_await fetchOwnPhoneNumber(client);
    if (!ticket) {
        co_return;
    }
    // An empty optional and an empty text look the same to the page, as phone() turns both into an
    // empty string.
    phone_ = address ? std::optional(formatThaiPhoneNumber(*address)) : std::nullopt;
    emit changed();
}

void EditProfileController::setNameText(const QString &text) {
    if (inputChanged(nameText_, text)) {
        emit changed();
    }
}

void EditProfileController::setStatusText(const QString &text) {
    // Cut before the comparison, so typing past the limit gives the same 255 characters (UTF-16
    // units) again and counts as no change.
    if (inputChanged(statusText_, text.left(statusMaxLength))) {
        emit changed();
    }
}

// Spaces at the ends do not count as an edit: with "Anna" saved, "Anna " trims to the same text
// and leaves Save off. A name of spaces alone is refused, while an emptied status can be saved.
bool EditProfileController::canSave() const {
    const QString name = nameText_.trimmed();
    return loaded_ && !saving_ && !name.isEmpty() &&
           (name != savedName_ || statusText_.trimmed() != savedStatus_);
}

QString EditProfileController::avatarUrl() const {
    return profile_ && profile_->avatarUrl ? profile_->avatarUrl->toString() : QString();
}

bool EditProfileController::hasAvatar() const {
    return !avatarUrl().isEmpty();
}

QString EditProfileController::localpart() const {
    const QString userId =
        activeClient() ? activeClient()->userID().value_or(QString()) : QString();
    // An ID that cannot be split is shown whole; without an account the result comes from an empty
    // ID.
    return matrixIdLocalpart(userId).value_or(userId);
}

// Reads the loaded profile and not the text being typed, so the name beside the photo follows an
// edit only after refreshProfile has run.
QString EditProfileController::displayName() const {
    const QString name = profile_ ? profile_->displayName.value_or(QString()).trimmed() : QString();
    return name.isEmpty() ? localpart() : name;
}

void EditProfileController::save() {
    runDetached(saveTask());
}

// Sends the name first and the status second, each only if changed. Each saved text moves on as
// soon as its own request succeeds, so when the status fails after the name went through, the next
// attempt sends the status alone.
QCoro::Task<void> EditProfileController::saveTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (!canSave() || !client) {
        co_return;
    }
    const QPointer<EditProfileController> self(this);
    const Ticket ticket = this->ticket();
    const QString userId = client->userID().value_or(QString());
    const QString name = nameText_.trimmed();
    const QString status = statusText_.trimmed();
    // Copied so that the call after the waits does not go through the members of a page that may
    // be gone.
    const auto go = env_.go;
    // Set before the first wait: a second save() arriving meanwhile is stopped by canSave.
    saving_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (name != savedName_) {
            const QJsonObject body{{QStringLiteral("displayname"), name}};
            co_await client->setOwnProfileField(QStringLiteral("displayname"), body);
            // After an account change savedName_ belongs to the other account's form and must not
            // take this name.
            if (ticket) {
                savedName_ = name;
            }
        }
        if (ticket && status != savedStatus_) {
            const std::optional<QString> statusMessage = status;
            co_await client->setPresence(userId, statusMessage);
            if (ticket) {
                savedStatus_ = status;
            }
            // Other views show the new status at once.
            CachedPresence presence = CachedPresence::neverSeen(userId);
            presence.presence = PresenceType::online;
            presence.statusMsg = status;
            // Runs even if the ticket ended during the request: the captured client is the account
            // whose server accepted the status, whichever account is active now.
            client->applyPresence(presence);
        }
        if (ticket && self) {
            co_await self->refreshProfile();
        }
        if (ticket && go) {
            // Reached only when all requests succeeded; a throw skips it, and the user stays on
            // the form with the typed texts.
            go(settingsLocation);
        }
    } catch (...) {
        failure = std::current_exception();
        Logger::instance().warning(QStringLiteral("Unable to save the profile"), failure);
    }
    // Navigation may have removed the page, and an account change has already reset saving_ for
    // the new form, so in both cases nothing more is written.
    if (!ticket || !self) {
        co_return;
    }
    if (failure) {
        emit messageShown(exceptionToUserText(failure), messageDurationMs);
    }
    saving_ = false;
    emit changed();
}

// Replaces only the loaded profile, which feeds the photo and displayName. The text fields are
// left alone, so unsaved typing survives a change of photo.
QCoro::Task<void> EditProfileController::refreshProfile() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !client->userID()) {
        co_return;
    }
    const QPointer<EditProfileController> self(this);
    const Ticket ticket = this->ticket();
    const QString userId = *client->userID();
    const std::chrono::milliseconds fresh(0);
    const Profile profile = co_await client->getProfileOrEmpty(userId, fresh);
    if (ticket && self) {
        self->profile_ = profile;
        emit self->changed();
    }
}

// The function is taken by value because it is a coroutine lambda: its captures live in the
// function object, which has to last until the work is done. The bool it returns is not read; only
// an error matters.
QCoro::Task<void> EditProfileController::changePhoto(std::function<QCoro::Task<bool>()> change) {
    if (!env_.dialogs) {
        co_return;
    }
    const QPointer<EditProfileController> self(this);
    const Ticket ticket = this->ticket();
    const TaskResult<bool> outcome =
        co_await runWithErrorDialog<bool>(*env_.dialogs, *env_.clock, change);
    // After an error the profile stays as it was loaded.
    if (!ticket || !self || outcome.isError()) {
        co_return;
    }
    co_await self->refreshProfile();
}

void EditProfileController::copyId() {
    if (env_.copyText) {
        // Copies the localpart, not the full ID with its server.
        env_.copyText(localpart());
    }
    emit messageShown(qtTrId("profileIdCopied"), messageDurationMs);
}

void EditProfileController::removePhoto() {
    runDetached(removePhotoTask());
}

QCoro::Task<void> EditProfileController::removePhotoTask() {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !env_.dialogs) {
        co_return;
    }
    // Captures the client, so the change stays with the account it was started for even if another
    // becomes active. The stored text and colour of a text photo are not removed, and the editor
    // will start from them again.
    std::function<QCoro::Task<bool>()> remove = [client]() -> QCoro::Task<bool> {
        const std::optional<AvatarFile> none;
        co_await setOwnAvatar(client, none);
        co_return true;
    };
    co_await changePhoto(remove);
}

// A stored text is used as it is, even when empty. The initials serve only if there is no account,
// no stored event or no string in it.
QString EditProfileController::textPhotoInitialText() const {
    if (activeClient()) {
        const auto stored = activeClient()->accountData().constFind(textAvatarAccountDataType);
        if (stored != activeClient()->accountData().constEnd()) {
            const QJsonValue text = stored->content.value(QStringLiteral("text"));
            if (text.isString()) {
                return text.toString();
            }
        }
    }
    return Avatar::initialsOf(displayName());
}

QColor EditProfileController::textPhotoInitialColor() const {
    if (activeClient()) {
        const auto stored = activeClient()->accountData().constFind(textAvatarAccountDataType);
        if (stored != activeClient()->accountData().constEnd()) {
            const QJsonValue color = stored->content.value(QStringLiteral("color"));
            if (color.isDouble()) {
                // 32-bit ARGB.
                return QColor::fromRgba(QRgb(quint32(qint64(color.toDouble()))));
            }
        }
    }
    return textAvatarDefaultColor();
}

TextAvatarEditorState *EditProfileController::createTextPhotoEditor(QObject *view) {
    auto *editor = new TextAvatarEditorState(textPhotoInitialText(), textPhotoInitialColor(), view);
    const QPointer<EditProfileController> self(this);
    // The page is the connection's context, so the connection ends with either object.
    // applyTextPhoto takes the result by value, since the signal's reference need not last through
    // its waits.
    connect(editor, &TextAvatarEditorState::saved, this, [self](const TextAvatarResult &result) {
        if (self) {
            runDetached(self->applyTextPhoto(result));
        }
    });
    return editor;
}

QCoro::Task<void> EditProfileController::applyTextPhoto(TextAvatarResult result) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !env_.dialogs || !client->userID()) {
        co_return;
    }
    const QString userId = *client->userID();
    // The colour goes through quint32 so that it is stored as a positive number, the form
    // textPhotoInitialColor reads back.
    const QJsonObject content{{QStringLiteral("text"), result.text},
                              {QStringLiteral("color"), double(quint32(result.color.rgba()))}};
    AvatarFile file;
    file.bytes = result.png;
    file.name = QStringLiteral("avatar.png");
    file.mimeType = QStringLiteral("image/png");
    std::function<QCoro::Task<bool>()> apply = [client, file, userId,
                                                content]() -> QCoro::Task<bool> {
        const std::optional<AvatarFile> photo = file;
        // The photo is set before its text and colour are stored: if the upload fails, the account
        // data still describes the previous text photo. The local copy is updated last, after the
        // server has accepted the data.
        co_await setOwnAvatar(client, photo);
        co_await client->setAccountData(userId, textAvatarAccountDataType, content);
        client->applyAccountData(BasicEvent(textAvatarAccountDataType, content));
        co_return true;
    };
    co_await changePhoto(apply);
}

void EditProfileController::setPhotoFromFile(const QUrl &file) {
    // Any URL that is not a local file is ignored without a message.
    if (file.isLocalFile()) {
        runDetached(setPhotoFromFileTask(file.toLocalFile()));
    }
}

QCoro::Task<void> EditProfileController::setPhotoFromFileTask(QString path) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !env_.dialogs || path.isEmpty()) {
        co_return;
    }
    // The name is what follows the last separator of either kind.
    QString name = QFileInfo(path).fileName();
    // Qt splits at a backslash only on Windows, so elsewhere a name such as "pics\me.jpg" is cut
    // to "me.jpg" here. With no backslash lastIndexOf gives -1, and mid(0) keeps the whole name.
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    std::function<QCoro::Task<bool>()> apply = [client, path, name]() -> QCoro::Task<bool> {
        // Reading and shrinking take their time: both run on the pool.
        const auto prepare = [path, name] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw Exception(QStringLiteral("Unable to read ") + path);
            }
            ShrinkImageArgs args;
            args.bytes = file.readAll();
            args.maxDimension = photoMaxDimension;
            args.fileName = name;
            QByteArray shrunk = shrinkImageInPlace(args);
            if (shrunk.isEmpty()) {
                // A format Qt cannot write: the picture goes as PNG.
                args.fileName = QFileInfo(name).completeBaseName() + QStringLiteral(".png");
                shrunk = shrinkImageInPlace(args);
            }
            AvatarFile prepared;
            prepared.bytes = std::move(shrunk);
            prepared.name = args.fileName;
            // Taken from the final file name, not from the picked one, so a picture converted to
            // PNG is also uploaded with the PNG type.
            prepared.mimeType = QMimeDatabase()
                                    .mimeTypeForFile(args.fileName, QMimeDatabase::MatchExtension)
                                    .name();
            return prepared;
        };
        const std::optional<AvatarFile> photo = co_await onThreadPool(prepare);
        co_await setOwnAvatar(client, photo);
        co_return true;
    };
    co_await changePhoto(apply);
}

} // namespace zv
