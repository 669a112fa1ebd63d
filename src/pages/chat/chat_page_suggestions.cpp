// The composer's suggestions for the word at the caret ("/" commands, ":" emotes and emoji,
// "@" members) and the formatting items of its context menu.

#include "message_view/mxc_media.h"
#include "pages/chat/chat_page_controller.h"
#include "room/room.h"

namespace zv {

namespace {

// An emote's picture in the list: 30 logical pixels at twice the density.
constexpr int emotePixels = 60;

} // namespace

void ChatPageController::refreshSuggestions() {
    QList<ComposerSuggestion> next;
    const std::shared_ptr<Room> current = room();
    if (current && suggestionsClosedAt_ != composer_.text()) {
        suggestionsClosedAt_.reset();
        composerBar_->checkSettings();
        SuggestionSources sources;
        sources.packs = [current] { return current->imagePacks(ImagePackUsage::emoticon); };
        sources.members = [current] { return current->members(); };
        sources.emoji = composerBar_->emoji();
        next = composerSuggestions(composer_.text(), composer_.selectionStart(),
                                   composer_.selectionEnd(), sources);
        for (ComposerSuggestion &suggestion : next) {
            if (!suggestion.mxc.isEmpty()) {
                suggestion.picture =
                    avatarPictureSource(suggestion.mxc, emotePixels, AvatarShape::RoundedSquare);
            }
        }
    }
    if (next == suggestions_) {
        return;
    }
    suggestions_ = std::move(next);
    suggestionIndex_ = 0;
    emit suggestionsChanged();
}

void ChatPageController::closeSuggestions() {
    suggestionsClosedAt_ = composer_.text();
    refreshSuggestions();
}

void ChatPageController::chooseSuggestion(int index) {
    if (index < 0 || index >= suggestions_.size()) {
        return;
    }
    const ComposerSuggestion chosen = suggestions_[index];
    const std::shared_ptr<Room> current = room();
    const QList<std::pair<QString, ImagePack>> packs =
        current && chosen.type == QLatin1String("emote")
            ? current->imagePacks(ImagePackUsage::emoticon)
            : QList<std::pair<QString, ImagePack>>();
    const SuggestionEdit edit =
        textWithSuggestion(composer_.text(), composer_.selectionStart(), chosen, packs);
    suggestionsClosedAt_ = edit.text;
    composer_.setValue(edit.text, edit.caret, edit.caret);
    if (chosen.type == QLatin1String("user")) {
        composer_.addMention(chosen.start, edit.caret - 1, chosen.mxid);
    }
    composer_.onInputChanged(edit.text);
    refreshSuggestions();
}

bool ChatPageController::suggestionKey(int key, bool shift) {
    if (suggestions_.isEmpty()) {
        return false;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (shift) {
            return false;
        }
        chooseSuggestion(suggestionIndex_);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int count = int(suggestions_.size());
        suggestionIndex_ = (suggestionIndex_ + (key == Qt::Key_Down ? 1 : count - 1)) % count;
        emit suggestionsChanged();
        return true;
    }
    case Qt::Key_Escape:
        closeSuggestions();
        return true;
    default:
        return false;
    }
}

void ChatPageController::formatSelection(ComposerFormat::Value format, int start, int end) {
    const FormattedText formatted = formatComposerText(composer_.text(), start, end, format);
    if (formatted.text == composer_.text()) {
        return;
    }
    composer_.setValue(formatted.text, formatted.end, formatted.end);
    composer_.onInputChanged(formatted.text);
}

QString ChatPageController::linkInputError(const QString &input) const {
    return linkAddressFor(input).error;
}

void ChatPageController::insertLink(int start, int end, const QString &input) {
    const LinkAddress link = linkAddressFor(input);
    if (!link.error.isEmpty()) {
        return;
    }
    const FormattedText formatted = formatLink(composer_.text(), start, end, link.address);
    if (formatted.text == composer_.text()) {
        return;
    }
    composer_.setValue(formatted.text, formatted.end, formatted.end);
    composer_.onInputChanged(formatted.text);
}

} // namespace zv
