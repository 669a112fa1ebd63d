#include "app/system_tray.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace zv {

namespace {

const QString logoPath = QStringLiteral(":/qt/qml/ZaviVari/assets/logo/mini/logo_mini.png");
constexpr int iconSide = 64;
// The count's disc in the lower right corner of the icon.
constexpr int badgeSide = 36;

} // namespace

SystemTray::SystemTray(std::function<void()> open, std::function<void()> quit)
    : baseIcon_(logoPath)
    , menu_(std::make_unique<QMenu>())
    , icon_(std::make_unique<QSystemTrayIcon>()) {
    openAction_ = menu_->addAction(QString());
    QObject::connect(openAction_, &QAction::triggered, openAction_, open);
    unreadAction_ = menu_->addAction(QString());
    unreadAction_->setEnabled(false);
    menu_->addSeparator();
    quitAction_ = menu_->addAction(QString());
    QObject::connect(quitAction_, &QAction::triggered, quitAction_, quit);
    icon_->setContextMenu(menu_.get());
    icon_->setIcon(baseIcon_);
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [open](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger ||
                             reason == QSystemTrayIcon::DoubleClick) {
                             open();
                         }
                     });
}

SystemTray::~SystemTray() {
    icon_.reset();
}

bool SystemTray::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon SystemTray::iconWithCount(int count) const {
    if (count <= 0) {
        return baseIcon_;
    }
    QPixmap pixmap = baseIcon_.pixmap(iconSide, iconSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect disc(iconSide - badgeSide, iconSide - badgeSide, badgeSide, badgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe5, 0x39, 0x35));
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(badgeSide * 3 / 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter,
                     count > 99 ? QStringLiteral("99+") : QString::number(count));
    painter.end();
    return QIcon(pixmap);
}

void SystemTray::show(const QString &openLabel, const QString &quitLabel, const QString &unread,
                      int count) {
    openAction_->setText(openLabel);
    quitAction_->setText(quitLabel);
    unreadAction_->setText(unread);
    unreadAction_->setVisible(!unread.isEmpty());
    icon_->setIcon(iconWithCount(count));
    icon_->setToolTip(unread.isEmpty() ? QStringLiteral("ZaviVari")
                                       : QStringLiteral("ZaviVari\n") + unread);
    if (!icon_->isVisible()) {
        icon_->show();
    }
}

void SystemTray::hide() {
    icon_->hide();
}

} // namespace zv
