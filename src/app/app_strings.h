#pragma once

#include "app/l10n.h"

#include <QQmlPropertyMap>

namespace zv {

// The app's strings for views: one property per text key ("startupErrorTitle") plus
// "localeName"; every property changes when the language does.
class AppStrings : public QQmlPropertyMap {
    Q_OBJECT

public:
    explicit AppStrings(const L10n &strings, QObject *parent = nullptr);

    const L10n &strings() const { return *strings_; }
    void setStrings(const L10n &strings);

    // The key's text with the values put in.
    Q_INVOKABLE QString format(const QString &key, const QStringList &values) const;

private:
    const L10n *strings_;
};

} // namespace zv
