#pragma once

#include "api/cached_stream_controller.h"
#include "app/quick_chat_switcher_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QKeyEvent;

namespace zv {

class AppLockState;
class AppRouter;
class AppShortcutsScope;
class ClientsController;
class ModalRouteStack;
class Room;

enum class AppShortcut { goToChat, search };

// The USB HID usages of the physical K and F keys.
inline constexpr quint32 physicalKeyK = 0x0007000e;
inline constexpr quint32 physicalKeyF = 0x00070009;

// The USB HID usage of the key a platform's native codes name (X11 and Wayland key codes,
// Windows scan codes, macOS virtual key codes); 0 for keys the shortcuts do not use.
quint32 physicalKeyOfNative(quint32 nativeScanCode, quint32 nativeVirtualKey);

// The shortcut of a key press: Control held without Shift, Alt or Meta, with the K or F key
// by its meaning or by its place on the keyboard, so that layouts that put other letters
// there work too. Repeats of a held key are no shortcut.
std::optional<AppShortcut> shortcutOfKeyEvent(const QKeyEvent &event);

// A page's search field, which the search shortcut focuses with its text selected. `key` is
// the chat's room id on a chat page, empty on the chat list; `current` tells whether the page
// is the one shown. The field is a text field (forceActiveFocus and selectAll).
class SearchShortcutTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::AppShortcutsScope *scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QObject *field READ field WRITE setField NOTIFY fieldChanged)
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY currentChanged)

public:
    explicit SearchShortcutTarget(QObject *parent = nullptr);
    ~SearchShortcutTarget() override;

    AppShortcutsScope *scope() const { return scope_; }
    void setScope(AppShortcutsScope *scope);
    QString key() const { return key_; }
    void setKey(const QString &key);
    QObject *field() const { return field_; }
    void setField(QObject *field);
    bool current() const { return current_; }
    void setCurrent(bool current);

signals:
    void scopeChanged();
    void keyChanged();
    void fieldChanged();
    void currentChanged();
    // Show the search (open the chat's search bar, start the list's search).
    void revealRequested();

private:
    QPointer<AppShortcutsScope> scope_;
    QString key_;
    QPointer<QObject> field_;
    bool current_ = false;
};

// The app-wide shortcuts: Ctrl+K opens and closes the go-to-chat switcher, Ctrl+F focuses the
// search of the open chat or of the chat list. They act only while an account is signed in,
// the app lock leaves the app shown, a page under /rooms is shown and no dialog is open.
class AppShortcutsScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shortcuts belong to the root view")
    Q_PROPERTY(zv::QuickChatSwitcherModel *switcher READ switcher NOTIFY switcherChanged)

public:
    static inline const QString switcherRouteName = QStringLiteral("quick_chat_switcher");

    struct Environment {
        AppRouter *router = nullptr;
        ClientsController *accounts = nullptr;
        AppLockState *appLock = nullptr;
        ModalRouteStack *modalRoutes = nullptr;
        std::function<bool(const Room &)> isHiddenByPrivacy;
    };

    explicit AppShortcutsScope(Environment environment, QObject *parent = nullptr);
    ~AppShortcutsScope() override;

    // Watches every key press of the application (and the window's popups, see
    // setPopupLayer).
    void installGlobally();
    // The window's layer of popups: a modal popup open there counts as a dialog.
    Q_INVOKABLE void setPopupLayer(QQuickItem *overlay);

    // Handled or not.
    bool onKeyEvent(const QKeyEvent &event);
    bool isActive() const;
    bool isModalRouteOpen() const;
    // The search action, also the narrow layout's search button's.
    Q_INVOKABLE void runSearch();
    void openQuickChatSwitcher();
    // Closes the switcher as its dialog's cancel.
    Q_INVOKABLE void closeSwitcher();
    QuickChatSwitcherModel *switcher() const { return switcher_; }
    bool searchPending() const { return searchPending_; }

    void addTarget(SearchShortcutTarget *target);
    void removeTarget(SearchShortcutTarget *target);
    void replayPending();

signals:
    void switcherChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QString> currentRoomId() const;
    bool dispatchSearch(const std::optional<QString> &key);
    void finishSwitcher(std::optional<std::pair<QString, QString>> chosen);

    Environment env_;
    QList<QPointer<SearchShortcutTarget>> targets_;
    QPointer<QuickChatSwitcherModel> switcher_;
    Subscription switcherRoute_;
    QPointer<QObject> focusBeforeSwitcher_;
    std::optional<std::pair<int, int>> selectionBeforeSwitcher_;
    bool searchPending_ = false;
    std::optional<QString> pendingKey_;
    QPointer<QQuickItem> popupLayer_;
    bool installed_ = false;
};

} // namespace zv
