#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zv {

// One library the app is built with and its licence, as its Debian package states it.
struct OpenSourceLicence {
    Q_GADGET
    QML_VALUE_TYPE(openSourceLicence)
    Q_PROPERTY(QString package MEMBER package)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString package;
    QString text;

    bool operator==(const OpenSourceLicence &) const = default;
};

// The licences gathered when the app was built, by package name; empty when none were.
QList<OpenSourceLicence> openSourceLicences();

// The program's own licence identifier, shown as the list's legal text.
inline const QString programLicence = QStringLiteral("Proprietary");

} // namespace zv
