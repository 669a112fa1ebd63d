#pragma once

#include "app/page_state.h"
#include "services/emoji_data.h"
#include "services/l10n.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

class SettingsStore;

// The language whose emoji names the composer suggests: the one `setting` names (a locale
// name such as "th" or "en_US"; Thai for a Thai locale, English for any other), else the
// app's.
Language emojiSuggestionLanguage(const QString &setting, Language appLanguage);

// The composer bar's emoji, named in the language the user writes in (the setting
// `emojiSuggestionLocale` when set, else the app's language). The list of a language is read
// once in the app; the first read of a language runs on the thread pool, and the bar keeps
// the list it had until it ends.
class ComposerBarState : public zv::PageState {
    Q_OBJECT

public:
    // `store` (none: the built-in default) outlives the state.
    explicit ComposerBarState(const SettingsStore *store, QObject *parent = nullptr);
    ~ComposerBarState() override;

    // What the suggestions are drawn from; none until the first list is read.
    const QList<EmojiEntry> *emoji() const { return emoji_; }
    // The language of `emoji`.
    std::optional<Language> emojiLanguage() const { return emojiLanguage_; }

    // The app's language or the setting may have changed: the bar takes the list of the
    // language they give now.
    void dependenciesChanged();
    // The settings store has no notice of a change: the bar looks at the setting again when
    // the store changed since it last did.
    void checkSettings();

signals:
    // `emoji` is another list.
    void emojiChanged();

protected:
    void onInit() override;
    void release() override;

private:
    QCoro::Task<void> read(Language language);
    void take(Language language);

    const SettingsStore *store_ = nullptr;
    quint64 storeGeneration_ = 0;
    const QList<EmojiEntry> *emoji_ = nullptr;
    std::optional<Language> emojiLanguage_;
    // The language asked for last; its list may still be read.
    std::optional<Language> wanted_;
    QMetaObject::Connection languageListener_;
};

} // namespace zv
