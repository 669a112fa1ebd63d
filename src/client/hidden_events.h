#pragma once

#include "api/cached_stream_controller.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;

inline const QString hiddenEventsAccountDataType = QStringLiteral("com.zavivari.hidden_events");

// The events the user deleted for himself only, per room, as the account data every device of
// the account reads. One per client, a child of it.
class HiddenEvents : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxIdsPerRoom = 2000;
    using IdMap = QMap<QString, QStringList>;

    static HiddenEvents &of(Client &client);

    bool isHidden(const QString &roomId, const QString &eventId) const;
    // isHidden for a timeline's display settings; false once the account has gone.
    std::function<bool(const QString &, const QString &)> hiddenTest();
    const IdMap &ids() const { return ids_; }

    // Merges in the account data when it changed since it was last read.
    void reload();
    // Installs the map; changed() with the rooms whose set differs.
    void apply(IdMap merged);
    // Hides the events on every device: one write after the other, in call order. A failed
    // write reaches its own caller and does not stop the later ones.
    QCoro::Task<void> hide(QString roomId, QStringList eventIds);

    // Per room of either map, the first map's ids, then the second's not yet among them; the
    // last maxIdsPerRoom of those.
    static IdMap merge(const IdMap &first, const IdMap &second);
    static IdMap fromContent(const QJsonObject &content);
    static QJsonObject toContent(const IdMap &ids);

signals:
    void changed(const QStringList &roomIds);

private:
    explicit HiddenEvents(Client &client);

    static QCoro::Task<void> write(QPointer<HiddenEvents> self,
                                   std::shared_ptr<SharedOperation> previous, QString roomId,
                                   QStringList eventIds);

    Client &client_;
    IdMap ids_;
    QHash<QString, QSet<QString>> sets_;
    std::optional<QJsonObject> lastContent_;
    std::shared_ptr<SharedOperation> lastWrite_;
    Subscription accountDataSubscription_;
};

} // namespace zv
