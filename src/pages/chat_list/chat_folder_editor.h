#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class ArchivedChatsWatcher;
class Client;
class DialogHost;
class Room;

// The folder name of a "u." tag; other texts as they are.
QString folderNameOfTag(const QString &tag);
// "Enter a folder name" for a blank name, else none.
std::optional<QString> validateFolderName(const QString &text);

// Moves a folder to its new tag and its chosen chats: every kept room that lacks the new tag
// gets it with the order it had under the old one, the rename is followed, then the old tag
// leaves every room that carried it (the kept ones too when the name changed). Rooms the
// editor did not offer keep their place in the folder. The first failing request ends it.
QCoro::Task<void> saveChatFolder(QSet<QString> selected, std::shared_ptr<Client> client,
                                 QSet<QString> candidates, QString newTag,
                                 std::function<void()> followRename, QString oldTag,
                                 QPointer<ArchivedChatsWatcher> watcher);

// The editor of a tag folder: its name and which of the listed chats are in it.
class ChatFolderEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat list")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // {roomId, name, avatarUrl, selected} per offered chat that matches the query.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // The candidates: the chats the folder may hold, first those in it, each part in the
    // client's order. The rename callback gets the old and the new tag. A failed save shows
    // the app's error dialog (dialogs, none shows nothing) and leaves the editor open.
    ChatFolderEditor(std::shared_ptr<Client> client, QPointer<ArchivedChatsWatcher> watcher,
                     DialogHost *dialogs, QString folderTag,
                     QList<std::shared_ptr<Room>> candidates,
                     std::function<void(const QString &, const QString &)> followRename,
                     QObject *parent = nullptr);
    ~ChatFolderEditor() override;

    const QString &folderTag() const { return folderTag_; }
    const QString &name() const { return name_; }
    void setName(const QString &name);
    const QString &query() const { return query_; }
    void setQuery(const QString &query);
    QVariantList rows() const;
    bool nothingFound() const;
    const QString &nameError() const { return nameError_; }
    bool saving() const { return saving_; }
    QStringList selectedIds() const;

    Q_INVOKABLE void toggle(const QString &roomId);
    Q_INVOKABLE void save();
    QCoro::Task<void> saveTask();

signals:
    void changed();
    // Saved: the folder's tag now.
    void finished(const QString &newTag);

private:
    struct Candidate {
        QString roomId;
        QString name;
        QString avatarUrl;
    };

    std::shared_ptr<Client> client_;
    QPointer<ArchivedChatsWatcher> watcher_;
    DialogHost *dialogs_ = nullptr;
    QString folderTag_;
    QList<Candidate> candidates_;
    QSet<QString> selected_;
    std::function<void(const QString &, const QString &)> followRename_;
    QString name_;
    QString query_;
    QString nameError_;
    bool saving_ = false;
};

} // namespace zv
