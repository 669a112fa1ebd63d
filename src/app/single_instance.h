#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>

namespace zv {

// One running app per session: the first start owns a name on the session bus, and a later
// start hands it its links and ends.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zavivari.chat.Runner")

public:
    static inline const QString serviceName = QStringLiteral("com.zavivari.chat");
    static inline const QString objectPath = QStringLiteral("/com/zavivari/chat/Runner");
    static inline const QString interfaceName = QStringLiteral("com.zavivari.chat.Runner");

    // `openLinks` receives the links of every later start.
    SingleInstance(QDBusConnection bus, std::function<void(const QStringList &)> openLinks,
                   QString service = serviceName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the name; false when another start holds it. Without a session bus the app runs
    // alone and this is true.
    bool claim();
    // A later start: hands the running one its links (none still brings its window up).
    QCoro::Task<bool> passLinks(QStringList links);

public slots:
    Q_SCRIPTABLE void OpenLinks(const QStringList &links);

private:
    QDBusConnection bus_;
    std::function<void(const QStringList &)> openLinks_;
    QString service_;
    bool claimed_ = false;
};

} // namespace zv
