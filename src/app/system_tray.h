#pragma once

#include "app/desktop_runner.h"

#include <QIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace zv {

// The runner's tray in the desktop's notification area (Qt Widgets: the one part of the app
// that needs QApplication). Its menu opens the window, shows the unread line and quits.
class SystemTray : public RunnerTray {
public:
    SystemTray(std::function<void()> open, std::function<void()> quit);
    ~SystemTray() override;

    void show(const QString &openLabel, const QString &quitLabel, const QString &unread,
              int count) override;
    void hide() override;
    bool available() const override;

    QSystemTrayIcon &icon() const { return *icon_; }
    QMenu &menu() const { return *menu_; }

private:
    QIcon iconWithCount(int count) const;

    QIcon baseIcon_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QAction *openAction_ = nullptr;
    QAction *unreadAction_ = nullptr;
    QAction *quitAction_ = nullptr;
};

} // namespace zv
