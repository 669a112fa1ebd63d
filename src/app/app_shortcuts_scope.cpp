/*
 * Catches the two app-wide shortcuts, Ctrl+K for the chat switcher and Ctrl+F for search, before a
 * focused field sees them. The scope filters the application's events, and onKeyEvent decides
 * whether the key is taken. A search goes to a registered SearchShortcutTarget whose key matches
 * the current room; when none can take it, it is kept as pending, and replayed when a target
 * registers or becomes current. The switcher lives as a model in switcher_ until finishSwitcher
 * ends it, either by opening the chosen chat or by giving focus back. Much of the work is deferred
 * by zero timers, so the state is checked again when they run.
 */
#include "app/app_shortcuts_scope.h"

#include "app/app_lock_state.h"
#include "app/app_router.h"
#include "app/back_navigation_scope.h"
#include "app/clients_controller.h"
#include "app/quick_chat_switcher_model.h"
#include "client/client.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTimer>

namespace zv {

namespace {

constexpr const char *forceActiveFocus = "forceActiveFocus";

// The field's selection, when it is a text field.
std::optional<std::pair<int, int>> selectionOf(QObject *field) {
    if (!field) {
        return std::nullopt;
    }
    const QVariant start = field->property("selectionStart");
    const QVariant end = field->property("selectionEnd");
    // An object without these properties returns invalid variants, which is how a focused item
    // that is no text field is told apart.
    if (!start.isValid() || !end.isValid()) {
        return std::nullopt;
    }
    return std::pair(start.toInt(), end.toInt());
}

} // namespace

quint32 physicalKeyOfNative(quint32 nativeScanCode, quint32 nativeVirtualKey) {
#if defined(Q_OS_MACOS)
    Q_UNUSED(nativeScanCode);
    // kVK_ANSI_K and kVK_ANSI_F.
    switch (nativeVirtualKey) {
    case 0x28:
        return physicalKeyK;
    case 0x03:
        return physicalKeyF;
    }
#elif defined(Q_OS_WIN)
    Q_UNUSED(nativeVirtualKey);
    // Set-1 scan codes.
    switch (nativeScanCode) {
    case 0x25:
        return physicalKeyK;
    case 0x21:
        return physicalKeyF;
    }
#else
    Q_UNUSED(nativeVirtualKey);
    // X11 and Wayland key codes: the evdev codes KEY_K (37) and KEY_F (33) plus 8.
    switch (nativeScanCode) {
    case 45:
        return physicalKeyK;
    case 41:
        return physicalKeyF;
    }
#endif
    return 0;
}

std::optional<AppShortcut> shortcutOfKeyEvent(const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) {
        return std::nullopt;
    }
    // A keypad key or another keyboard layout is no modifier of a shortcut.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // The match is exact, so Ctrl+Shift+K is no shortcut. On macOS Qt reports the Command key as
    // ControlModifier by default.
    if (modifiers != Qt::ControlModifier) {
        return std::nullopt;
    }
    const quint32 physical = physicalKeyOfNative(event.nativeScanCode(), event.nativeVirtualKey());
    // Either the letter or the key's position is enough, so the shortcuts also work on layouts
    // without Latin letters. K is tested first: a layout with F at the position of K opens the
    // switcher there.
    if (event.key() == Qt::Key_K || physical == physicalKeyK) {
        return AppShortcut::goToChat;
    }
    if (event.key() == Qt::Key_F || physical == physicalKeyF) {
        return AppShortcut::search;
    }
    return std::nullopt;
}

SearchShortcutTarget::SearchShortcutTarget(QObject *parent)
    : QObject(parent) {}

SearchShortcutTarget::~SearchShortcutTarget() {
    if (scope_) {
        scope_->removeTarget(this);
    }
}

void SearchShortcutTarget::setScope(AppShortcutsScope *scope) {
    if (scope == scope_) {
        return;
    }
    // Leaving the old scope before joining the new one keeps a target registered with one scope at
    // a time.
    if (scope_) {
        scope_->removeTarget(this);
    }
    scope_ = scope;
    if (scope_) {
        scope_->addTarget(this);
    }
    emit scopeChanged();
}

void SearchShortcutTarget::setKey(const QString &key) {
    if (key != key_) {
        key_ = key;
        emit keyChanged();
    }
}

void SearchShortcutTarget::setField(QObject *field) {
    if (field != field_) {
        field_ = field;
        emit fieldChanged();
    }
}

void SearchShortcutTarget::setCurrent(bool current) {
    if (current == current_) {
        return;
    }
    current_ = current;
    emit currentChanged();
    // A page shown again takes a search that waited for it.
    if (current_ && scope_) {
        QPointer<AppShortcutsScope> scope = scope_;
        // Deferred so that the page change which set the flag can finish first. The scope is the
        // timer's context, so nothing runs once it is destroyed.
        QTimer::singleShot(0, scope, [scope] { scope->replayPending(); });
    }
}

AppShortcutsScope::AppShortcutsScope(Environment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment)) {}

AppShortcutsScope::~AppShortcutsScope() {
    if (installed_ && qApp) {
        qApp->removeEventFilter(this);
    }
    for (const QPointer<SearchShortcutTarget> &target : std::as_const(targets_)) {
        if (target) {
            target->setScope(nullptr);
        }
    }
}

void AppShortcutsScope::installGlobally() {
    // installed_ is set only when the application object exists, so a call made too early does
    // nothing and can be repeated; a second successful call adds no second filter.
    if (!installed_ && qApp) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

void AppShortcutsScope::setPopupLayer(QQuickItem *overlay) {
    popupLayer_ = overlay;
}

bool AppShortcutsScope::eventFilter(QObject *watched, QEvent *event) {
    // A key press reaches the window first and then its focused item: it is looked at once,
    // at the window, before any field can take it.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        // Returning true ends the delivery, so the focused field never gets the key. A refused key
        // goes on as usual: with a dialog open, Ctrl+F still reaches the dialog.
        if (onKeyEvent(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// True only with a signed-in active account, no lock covering the app and a path under "/rooms". A
// true result also guarantees that the router and the accounts are set, which finishSwitcher
// relies on when it navigates.
bool AppShortcutsScope::isActive() const {
    if (!env_.router || !env_.accounts) {
        return false;
    }
    const std::shared_ptr<Client> client = env_.accounts->activeClient();
    if (!client || !isSignedInClient(*client)) {
        return false;
    }
    if (env_.appLock && env_.appLock->coversApp()) {
        return false;
    }
    return env_.router->path().startsWith(QLatin1String("/rooms"));
}

bool AppShortcutsScope::isModalRouteOpen() const {
    if (env_.modalRoutes && env_.modalRoutes->count() > 0) {
        return true;
    }
    if (!popupLayer_) {
        return false;
    }
    // A modal popup puts its dimmer beside the popups' own items in the layer.
    const QList<QQuickItem *> items = popupLayer_->childItems();
    for (const QQuickItem *item : items) {
        // The popups' own items are skipped, so an open popup without a dimmer does not block the
        // shortcuts.
        if (item->isVisible() && !item->inherits("QQuickPopupItem")) {
            return true;
        }
    }
    return false;
}

bool AppShortcutsScope::onKeyEvent(const QKeyEvent &event) {
    const std::optional<AppShortcut> shortcut = shortcutOfKeyEvent(event);
    if (!shortcut || !isActive()) {
        return false;
    }
    // Must come before the check for modal routes: the switcher is registered as one itself, and a
    // second Ctrl+K could otherwise never close it. When another route lies on top of it, the key
    // is left alone.
    if (switcher_) {
        if (*shortcut == AppShortcut::goToChat && env_.modalRoutes &&
            env_.modalRoutes->topName() == switcherRouteName) {
            closeSwitcher();
            return true;
        }
        return false;
    }
    if (isModalRouteOpen()) {
        return false;
    }
    if (*shortcut == AppShortcut::search) {
        runSearch();
    } else {
        openQuickChatSwitcher();
    }
    return true;
}

std::optional<QString> AppShortcutsScope::currentRoomId() const {
    const QString roomId = env_.router ? env_.router->roomId() : QString();
    return roomId.isEmpty() ? std::nullopt : std::optional(roomId);
}

void AppShortcutsScope::runSearch() {
    if (!env_.router) {
        return;
    }
    const std::optional<QString> key = currentRoomId();
    const QString path = env_.router->path();
    const bool onTheChat = key && path == QStringLiteral("/rooms/") + *key;
    // Three cases: with no room open, the search goes to a target with an empty key; on
    // "/rooms/r1" with room r1, to the target keyed "r1"; on a deeper page of r1 no target is
    // tried, and the router goes back to the chat first.
    if ((!key || onTheChat) && dispatchSearch(key)) {
        return;
    }
    // Recorded before navigating, so that a target which registers while the new page is built
    // finds the search waiting.
    searchPending_ = true;
    pendingKey_ = key;
    if (onTheChat) {
        // The chat is shown already: going to it again would only build it anew. Its search
        // takes the pending search once it registers.
        return;
    }
    if (key) {
        env_.router->go(withQueryValue(QStringLiteral("/rooms/") + *key, QStringLiteral("action"),
                                       QStringLiteral("search")));
    } else {
        env_.router->go(QStringLiteral("/rooms"));
    }
    QPointer<AppShortcutsScope> self(this);
    // If the page is not ready by then, the search simply stays pending, and addTarget or
    // setCurrent tries again later.
    QTimer::singleShot(0, this, [self] { self->replayPending(); });
}

bool AppShortcutsScope::dispatchSearch(const std::optional<QString> &key) {
    const QString wanted = key.value_or(QString());
    for (const QPointer<SearchShortcutTarget> &candidate : std::as_const(targets_)) {
        if (!candidate || candidate->key() != wanted || !candidate->current()) {
            continue;
        }
        // A copy of its own, because handlers of revealRequested may change the target list or
        // destroy the target.
        QPointer<SearchShortcutTarget> target = candidate;
        emit target->revealRequested();
        QPointer<AppShortcutsScope> self(this);
        // Waits one turn of the event loop so that the revealed field can appear. By then the
        // page, the lock or a dialog may have changed, so everything is checked again and the
        // field is read only here.
        QTimer::singleShot(0, this, [self, target] {
            if (!self || !target || !self->isActive() || self->isModalRouteOpen() ||
                !target->current() || !target->field()) {
                return;
            }
            QObject *field = target->field();
            QMetaObject::invokeMethod(field, forceActiveFocus);
            QMetaObject::invokeMethod(field, "selectAll");
        });
        // The search counts as taken once the reveal was requested, even if the deferred focus
        // step is later dropped.
        return true;
    }
    return false;
}

void AppShortcutsScope::replayPending() {
    if (!searchPending_ || !isActive() || isModalRouteOpen()) {
        return;
    }
    // The pending search is cleared only after a target took it. It keeps the key from the moment
    // of the key press, so a target of another room does not receive it.
    if (dispatchSearch(pendingKey_)) {
        searchPending_ = false;
        pendingKey_.reset();
    }
}

void AppShortcutsScope::addTarget(SearchShortcutTarget *target) {
    if (!targets_.contains(target)) {
        targets_.append(target);
    }
    QPointer<AppShortcutsScope> self(this);
    // Deferred because a target may register before its key, field and current flag have all been
    // set.
    QTimer::singleShot(0, this, [self] { self->replayPending(); });
}

void AppShortcutsScope::removeTarget(SearchShortcutTarget *target) {
    targets_.removeAll(target);
}

void AppShortcutsScope::openQuickChatSwitcher() {
    if (!env_.accounts || switcher_) {
        return;
    }
    // Focus and selection are saved before the switcher is announced, since its view may take the
    // focus and the old field would no longer be known.
    focusBeforeSwitcher_ = QGuiApplication::focusObject();
    selectionBeforeSwitcher_ = selectionOf(focusBeforeSwitcher_);
    QList<QuickChatSwitcherEntry> entries =
        quickChatSwitcherEntries(env_.accounts->activeClient(), env_.isHiddenByPrivacy);
    auto *model = new QuickChatSwitcherModel(std::move(entries), env_.accounts->activeClientName(),
                                             currentRoomId(), this);
    switcher_ = model;
    connect(model, &QuickChatSwitcherModel::chosen, this,
            [this](const QString &clientName, const QString &roomId) {
                finishSwitcher(std::pair(clientName, roomId));
            });
    connect(model, &QuickChatSwitcherModel::cancelled, this,
            [this] { finishSwitcher(std::nullopt); });
    if (env_.modalRoutes) {
        QPointer<AppShortcutsScope> self(this);
        // The callback lets the modal routes close the switcher; it goes through the same path as
        // a cancel and does nothing once the scope is gone.
        switcherRoute_ = env_.modalRoutes->open(switcherRouteName, true, [self] {
            if (self) {
                self->closeSwitcher();
            }
        });
    }
    emit switcherChanged();
}

void AppShortcutsScope::closeSwitcher() {
    finishSwitcher(std::nullopt);
}

// The single end for choosing, cancelling and dismissing. With none chosen, the focus goes back to
// the field that had it.
void AppShortcutsScope::finishSwitcher(std::optional<std::pair<QString, QString>> chosen) {
    if (!switcher_) {
        return;
    }
    QuickChatSwitcherModel *model = switcher_;
    // Cleared first, so that a nested call, for example from the route's callback, stops at the
    // check above. The model is deleted later because this may run inside one of its own signals.
    switcher_.clear();
    model->deleteLater();
    switcherRoute_.cancel();
    emit switcherChanged();
    // After a lock or sign-out while the switcher was open, it closes without navigating or moving
    // the focus.
    if (!isActive()) {
        return;
    }
    if (chosen) {
        // The list is the chats of the account that was active when it opened; when another
        // account became active meanwhile, the location names the chat's own account.
        QString location = QStringLiteral("/rooms/") + chosen->second;
        if (chosen->first != env_.accounts->activeClientName()) {
            location = withQueryValue(location, QStringLiteral("client"), chosen->first);
        }
        env_.router->go(location);
        return;
    }
    QPointer<QObject> field = focusBeforeSwitcher_;
    const std::optional<std::pair<int, int>> selection = selectionBeforeSwitcher_;
    if (!field) {
        return;
    }
    QMetaObject::invokeMethod(field, forceActiveFocus);
    if (selection) {
        // Taking focus can change a field's selection, so the saved range is restored one turn
        // later, and only if the field still has the focus.
        QTimer::singleShot(0, this, [field, selection] {
            if (field && field->property("activeFocus").toBool()) {
                QMetaObject::invokeMethod(field.data(), "select", Q_ARG(int, selection->first),
                                          Q_ARG(int, selection->second));
            }
        });
    }
}

} // namespace zv
