#include "pages/chat/composer_bar_state.h"

#include "api/async.h"
#include "services/app_setting.h"
#include "services/settings_store.h"

#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace zv {

Language emojiSuggestionLanguage(const QString &setting, Language appLanguage) {
    const QString name = setting.trimmed();
    return name.isEmpty() ? appLanguage : languageForLocale(QLocale(name));
}

ComposerBarState::ComposerBarState(const SettingsStore *store, QObject *parent)
    : PageState(parent)
    , store_(store) {}

ComposerBarState::~ComposerBarState() {
    dispose();
}

void ComposerBarState::onInit() {
    languageListener_ = connect(&L10n::instance(), &L10n::languageChanged, this,
                                &ComposerBarState::dependenciesChanged);
    dependenciesChanged();
}

void ComposerBarState::release() {
    disconnect(languageListener_);
}

void ComposerBarState::checkSettings() {
    if (store_ && store_->generation() != storeGeneration_) {
        dependenciesChanged();
    }
}

void ComposerBarState::dependenciesChanged() {
    if (disposed()) {
        return;
    }
    storeGeneration_ = store_ ? store_->generation() : 0;
    const Language language =
        emojiSuggestionLanguage(getSetting<QString>(AppSetting::emojiSuggestionLocale, store_),
                                L10n::instance().language());
    if (wanted_ == language) {
        return;
    }
    wanted_ = language;
    if (emojiNamesRead(language)) {
        take(language);
        return;
    }
    runDetached(read(language));
}

QCoro::Task<void> ComposerBarState::read(Language language) {
    const Ticket ticket = this->ticket();
    const QPointer<ComposerBarState> self(this);
    const auto readNames = [language] { emojiNames(language); };
    co_await QtConcurrent::run(readNames);
    // Another language asked for meanwhile takes its own list.
    if (ticket && self && self->wanted_ == language) {
        self->take(language);
    }
}

void ComposerBarState::take(Language language) {
    const QList<EmojiEntry> *list = &emojiNames(language);
    emojiLanguage_ = language;
    if (list != emoji_) {
        emoji_ = list;
        emit emojiChanged();
    }
}

} // namespace zv
