#pragma once

#include "api/clock.h"
#include "app/page_state.h"
#include "calls/call_page_texts.h"
#include "calls/call_tiles.h"
#include "calls/group_call_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class CallModerationState;
class Client;
class DialogHost;
class GroupCallController;
class Room;

// One tile as the call page draws it, placed in its area (a strip tile inside the strip).
struct CallPageTile {
    Q_GADGET
    QML_VALUE_TYPE(callPageTile)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString identity MEMBER identity)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(bool contain MEMBER contain)
    Q_PROPERTY(bool featured MEMBER featured)
    Q_PROPERTY(QString videoSource MEMBER videoSource)
    Q_PROPERTY(bool videoShown MEMBER videoShown)
    Q_PROPERTY(bool screenShare MEMBER screenShare)
    Q_PROPERTY(bool hasAudio MEMBER hasAudio)
    Q_PROPERTY(bool audioMuted MEMBER audioMuted)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(bool speaking MEMBER speaking)
    Q_PROPERTY(bool handRaised MEMBER handRaised)
    Q_PROPERTY(bool audioUnavailable MEMBER audioUnavailable)
    Q_PROPERTY(bool focusable MEMBER focusable)
    Q_PROPERTY(bool moderatable MEMBER moderatable)

public:
    QString key;
    QString identity;
    QString userId;
    QString displayName;
    QString avatarUrl;
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
    bool contain = false;
    bool featured = false;
    // "camera" or "screen" while the tile has a video publication, "" without.
    QString videoSource;
    // The video is published and not muted; otherwise the tile shows the avatar.
    bool videoShown = false;
    bool screenShare = false;
    bool hasAudio = false;
    bool audioMuted = false;
    bool connected = false;
    bool speaking = false;
    bool handRaised = false;
    bool audioUnavailable = false;
    // The tile's tap focuses it (every mode but compact).
    bool focusable = false;
    // The own user may moderate the tile's member: the participant action opens the sheet.
    bool moderatable = false;

    bool operator==(const CallPageTile &) const = default;
};

// The call page of one call: reads the running call's controller at every change and gives
// the view its body, texts, controls and tiles. The controller belongs to the app's running
// call; the page only drives it. Without a call for its room the page asks to close.
class CallPageController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool hasCall READ hasCall NOTIFY changed)
    Q_PROPERTY(bool group READ group NOTIFY changed)
    Q_PROPERTY(bool joined READ joined NOTIFY changed)
    Q_PROPERTY(QString roomName READ roomName NOTIFY changed)
    Q_PROPERTY(QString roomAvatarUrl READ roomAvatarUrl NOTIFY changed)
    Q_PROPERTY(QString ownName READ ownName NOTIFY changed)
    Q_PROPERTY(QString ownAvatarUrl READ ownAvatarUrl NOTIFY changed)
    Q_PROPERTY(QString callingStatus READ callingStatus NOTIFY changed)
    Q_PROPERTY(QString moderationNotice READ moderationNotice NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusWarning READ statusWarning NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool offersSettings READ offersSettings NOTIFY changed)
    Q_PROPERTY(QString joinText READ joinText NOTIFY changed)
    Q_PROPERTY(bool joinEnabled READ joinEnabled NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool microphoneOn READ microphoneOn NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)
    Q_PROPERTY(bool cameraToggleEnabled READ cameraToggleEnabled NOTIFY changed)
    Q_PROPERTY(bool screenSharing READ screenSharing NOTIFY changed)
    Q_PROPERTY(bool handRaised READ handRaised NOTIFY changed)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY changed)
    Q_PROPERTY(int participantCount READ participantCount NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    // Told only when a tile or its place changed, so that the views keep their tiles.
    Q_PROPERTY(QList<zv::CallPageTile> tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(QList<zv::CallPageTile> stripTiles READ stripTiles NOTIFY tilesChanged)
    Q_PROPERTY(StripSide stripSide READ stripSide NOTIFY tilesChanged)
    Q_PROPERTY(QRectF stripRect READ stripRect NOTIFY tilesChanged)
    Q_PROPERTY(QSizeF stripContent READ stripContent NOTIFY tilesChanged)
    // For the participants sheet, the device menus and the screen chooser.
    Q_PROPERTY(zv::GroupCallController *callController READ callController NOTIFY changed)
    Q_PROPERTY(QObject *moderation READ moderation NOTIFY changed)

public:
    enum class Body { Calling, Progress, Lobby, Tiles };
    Q_ENUM(Body)
    enum class StripSide { None, Right, Bottom };
    Q_ENUM(StripSide)

    struct Environment {
        std::shared_ptr<Client> client;
        std::shared_ptr<Clock> clock;
        // Runs the hand raise and lowering; without one they run unseen.
        DialogHost *dialogs = nullptr;
    };

    CallPageController(Environment environment, QString roomId, GroupCallController *call,
                       QObject *parent = nullptr);
    ~CallPageController() override;

    Body body() const { return body_; }
    bool hasCall() const { return call_ && !call_->closed(); }
    bool group() const { return facts_.group; }
    bool joined() const { return facts_.joined; }
    QString roomName() const { return roomName_; }
    QString roomAvatarUrl() const { return roomAvatarUrl_; }
    QString ownName() const { return ownName_; }
    QString ownAvatarUrl() const { return ownAvatarUrl_; }
    QString callingStatus() const;
    QString moderationNotice() const { return moderationNotice_; }
    QString statusText() const { return status_.text; }
    bool statusWarning() const { return status_.warning; }
    QString durationText() const;
    bool hasError() const { return errorText_.has_value(); }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool offersSettings() const { return offersSettings_; }
    QString joinText() const { return callJoinButtonText(facts_); }
    bool joinEnabled() const { return hasCall() && !facts_.connecting; }
    bool connecting() const { return facts_.connecting; }
    bool microphoneOn() const { return microphoneOn_; }
    bool cameraOn() const { return cameraOn_; }
    bool cameraToggleEnabled() const { return !facts_.connecting && facts_.hasMediaRoom; }
    bool screenSharing() const { return screenSharing_; }
    bool handRaised() const { return handRaised_; }
    bool previewShown() const { return previewShown_; }
    int participantCount() const { return participantCount_; }
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    bool wide() const { return wide_; }
    void setWide(bool wide);
    QList<CallPageTile> tiles() const { return tiles_; }
    QList<CallPageTile> stripTiles() const { return stripTiles_; }
    StripSide stripSide() const { return stripSide_; }
    QRectF stripRect() const { return stripRect_; }
    QSizeF stripContent() const { return stripContent_; }
    GroupCallController *callController() const;
    QObject *moderation() const;
    GroupCallController *call() const { return call_.data(); }
    int thumbnailSize() const { return wide_ ? 256 : 128; }

    // The tile area's size, as the view lays it out.
    Q_INVOKABLE void setArea(qreal width, qreal height);
    Q_INVOKABLE void join();
    Q_INVOKABLE void toggleMicrophone();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void toggleFocus(const QString &tileKey);
    Q_INVOKABLE void toggleHand();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void hangUp();
    // Draws a tile's video into the view's sink (a QVideoSink); null stops it.
    Q_INVOKABLE void attachVideo(const QString &identity, const QString &videoSource,
                                 QObject *sink);
    // Draws the camera preview of the lobby into the sink.
    Q_INVOKABLE void attachPreview(QObject *sink);

    // The same steps as the invokables, for tests to wait on.
    QCoro::Task<void> joinTask();
    QCoro::Task<void> toggleMicrophoneTask();
    QCoro::Task<void> toggleCameraTask();
    QCoro::Task<void> toggleHandTask();

signals:
    void changed();
    void tilesChanged();
    void durationChanged();
    // A moderator removed the user from the call.
    void removedFromCall();
    // The call is over (hung up, ended, or gone); the page goes.
    void closeRequested();
    void errorReported(const QString &text);

protected:
    void onInit() override;
    void release() override;

private:
    void refresh();
    void relayout();
    void onCallGone();
    CallPageTile pageTile(const CallTilePlacement &placement, bool inStrip) const;
    QCoro::Task<void> track(QCoro::Task<void> task);

    Environment environment_;
    QString roomId_;
    std::shared_ptr<Room> room_;
    QPointer<GroupCallController> call_;
    CallPageFacts facts_;
    Body body_ = Body::Progress;
    QString roomName_;
    QString roomAvatarUrl_;
    QString ownName_;
    QString ownAvatarUrl_;
    QString moderationNotice_;
    CallStatusLine status_;
    std::optional<QString> errorText_;
    bool offersSettings_ = false;
    bool microphoneOn_ = false;
    bool cameraOn_ = false;
    bool screenSharing_ = false;
    bool handRaised_ = false;
    bool previewShown_ = false;
    int participantCount_ = 0;
    bool compact_ = false;
    bool wide_ = true;
    QSizeF area_;
    std::optional<QDateTime> answeredAt_;
    QList<CallTileInfo> tileInfos_;
    QList<CallPageTile> tiles_;
    QList<CallPageTile> stripTiles_;
    StripSide stripSide_ = StripSide::None;
    QRectF stripRect_;
    QSizeF stripContent_;
    bool removedTold_ = false;
    bool closeTold_ = false;
    std::shared_ptr<void> durationTimer_;
    QPointer<QObject> previewSink_;
};

} // namespace zv
