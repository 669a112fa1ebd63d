#pragma once

#include "api/cached_stream_controller.h"
#include "app/page_state.h"
#include "message_view/shared_item_rows.h"
#include "pages/chat_details/chat_info_items.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Room;
class Timeline;

// The tabs of a chat's or a person's information, in their order.
namespace ChatInfoTab {
Q_NAMESPACE
QML_ELEMENT

enum Value : int { Members, Media, Files, Links, Voice, Groups };
Q_ENUM_NS(Value)

} // namespace ChatInfoTab

// One row of a chat information tab.
struct ChatInfoRow {
    Q_GADGET
    QML_VALUE_TYPE(chatInfoRow)
    // The message's event id; on the Groups tab the room's id.
    Q_PROPERTY(QString id MEMBER id)
    // The caption or file name, the link, or the group's name.
    Q_PROPERTY(QString title MEMBER title)
    // The link's message, or the group's member count.
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString link MEMBER link)

public:
    QString id;
    QString title;
    QString subtitle;
    QString link;

    bool operator==(const ChatInfoRow &) const = default;
};

// The Members tab of a chat: a room, no user, not a direct chat, not Saved Messages, and not
// the announcements room of a viewer who may not write there.
bool showsMembersTab(Room &room, bool forUser);

// The lower half of a group's details page and of a person's profile: the pictures and videos,
// files, links and voice messages of the chat, and on a profile the groups in common. The
// Members tab itself is drawn from the members page's list.
class ChatInfoTabsController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its view")
    // The chat listed; a profile's direct chat may come later.
    Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
    Q_PROPERTY(QList<int> tabs READ tabs NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(QList<zv::ChatInfoRow> rows READ rows NOTIFY changed)
    // The Media tab's grid cells, newest first.
    Q_PROPERTY(QList<zv::SharedMediaCell> mediaCells READ mediaCells NOTIFY changed)
    // The Files, Links or Voice tab's rows; empty on the other tabs.
    Q_PROPERTY(QList<zv::SharedItemRow> itemRows READ itemRows NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The centred text of an empty tab; "" while it has rows.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY changed)

public:
    ChatInfoTabsController(QString roomId, QString userId, QObject *parent = nullptr);
    ~ChatInfoTabsController() override;

    QString roomId() const { return roomId_; }
    void setRoomId(const QString &roomId);
    QList<int> tabs() const;
    int currentTab() const { return currentTab_; }
    QList<ChatInfoRow> rows() const;
    QList<SharedMediaCell> mediaCells() const;
    QList<SharedItemRow> itemRows() const;
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    QString emptyText() const;
    bool canLoadMore() const;
    const ChatInfoItems &items() const { return items_; }
    const QList<std::shared_ptr<Room>> &groups() const { return groups_; }

    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void loadTab();

    // The media grid at a width: its columns and the side of its square cells.
    Q_INVOKABLE int mediaColumns(qreal width) const { return sharedMediaColumns(width); }
    Q_INVOKABLE qreal mediaCellSide(qreal width) const { return sharedMediaCellSide(width); }
    // The chat opened at a listed message, where a voice message plays.
    Q_INVOKABLE QString messageRoute(const QString &eventId) const;
    // The chat opened at a listed picture or video with the media viewer showing it.
    Q_INVOKABLE QString mediaViewerRoute(const QString &eventId) const;
    // The name the save dialog offers for a listed message's file.
    Q_INVOKABLE QString saveName(const QString &eventId) const;
    // The save dialog's answer: writes the listed message's file there.
    Q_INVOKABLE void saveFile(const QString &eventId, const QUrl &file);
    QCoro::Task<void> loadTabTask();

signals:
    void changed();
    // The Members tab was chosen: the host page asks for the member list again.
    void membersRequested();
    void fileSaved(const QString &message);
    void actionFailed(const QString &message);

protected:
    void onActiveClientChanged(const std::shared_ptr<Client> &previous) override;
    void release() override;

private:
    std::shared_ptr<Room> room() const;
    bool needsLoad(int tab) const;
    QCoro::Task<void> loadTimelineEvents();
    QCoro::Task<void> loadGroups();
    void collect();
    std::optional<Event> listedEvent(const QString &eventId) const;
    QCoro::Task<void> saveFileTask(Event event, QString path);
    void closeTimeline();
    void restart();

    QString roomId_;
    QString userId_;
    int currentTab_ = ChatInfoTab::Media;
    bool loading_ = false;
    bool failed_ = false;
    bool groupsLoaded_ = false;
    ChatInfoItems items_;
    QList<std::shared_ptr<Room>> groups_;
    std::shared_ptr<Timeline> timeline_;
};

} // namespace zv
