#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// One row of a settings page as its tile shows it. The view runs the page's action for the
// row's key when it is tapped; a row without action neither reacts nor shows a chevron.
struct SettingsEntry {
    Q_GADGET
    QML_VALUE_TYPE(settingsEntry)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString trailing MEMBER trailing)
    // A small dot before the trailing text.
    Q_PROPERTY(bool dot MEMBER dot)
    Q_PROPERTY(bool highlighted MEMBER highlighted)
    Q_PROPERTY(bool destructive MEMBER destructive)
    Q_PROPERTY(bool hasAction MEMBER hasAction)
    Q_PROPERTY(bool chevron READ chevron)

public:
    QString key;
    QString icon;
    QString title;
    QString subtitle;
    QString trailing;
    bool dot = false;
    bool highlighted = false;
    bool destructive = false;
    bool hasAction = true;

    // A row that leads somewhere shows the chevron; a destructive one never does.
    bool chevron() const { return hasAction && !destructive; }

    bool operator==(const SettingsEntry &) const = default;
};

// The keys of the rows, in the order given.
QStringList entryKeys(const QList<SettingsEntry> &entries);

} // namespace zv
