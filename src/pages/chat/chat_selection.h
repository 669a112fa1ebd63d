#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace zv {

// The events selected on a chat page, oldest first, and whether the page is in selection
// mode (entered with nothing selected yet).
class ChatSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    // When the loaded event was sent (ms since 1970); none for an event that is not loaded,
    // which cannot be selected.
    using TimeOf = std::function<std::optional<qint64>(const QString &eventId)>;

    explicit ChatSelection(TimeOf timeOf, QObject *parent = nullptr);

    bool active() const { return mode_ || !ids_.isEmpty(); }
    int count() const { return int(ids_.size()); }
    // Oldest first.
    const QList<QString> &eventIds() const { return ids_; }
    QSet<QString> eventIdSet() const { return {ids_.cbegin(), ids_.cend()}; }
    // The oldest selected event, "" with none.
    QString oldest() const { return ids_.value(0); }

    // Selects or deselects; choosing an event ends the empty selection mode.
    Q_INVOKABLE void toggle(const QString &eventId);
    Q_INVOKABLE void enterMode();
    // Ends the selection and its mode.
    Q_INVOKABLE void clear();
    // Deselects every event and keeps the mode.
    void deselectAll();

signals:
    void changed();

private:
    TimeOf timeOf_;
    bool mode_ = false;
    QList<QString> ids_;
};

} // namespace zv
