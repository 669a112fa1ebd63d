#include "pages/chat/attach_menu.h"

#include "app/l10n.h"

#include <algorithm>

namespace zv {

namespace {

constexpr std::pair<AttachKind, const char *> actionNames[] = {
    {AttachKind::reportCase, "report_case"},
    {AttachKind::media, "media"},
    {AttachKind::file, "file"},
    {AttachKind::poll, "poll"},
};

AttachMenuEntry entry(AttachKind kind, QString label, const char *icon) {
    return {kind, attachActionName(kind), std::move(label), QString::fromLatin1(icon)};
}

} // namespace

QString attachActionName(AttachKind kind) {
    for (const auto &[k, name] : actionNames) {
        if (k == kind) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

std::optional<AttachKind> attachKindFromName(const QString &name) {
    for (const auto &[kind, n] : actionNames) {
        if (name == QLatin1String(n)) {
            return kind;
        }
    }
    return std::nullopt;
}

QList<AttachMenuEntry> attachMenuEntries(const L10n &texts, bool canReportCase, bool canSendPoll) {
    QList<AttachMenuEntry> entries;
    if (canReportCase) {
        entries.append(
            entry(AttachKind::reportCase, texts.text(L10nKey::chatReportCase), "assignment"));
    }
    entries.append(
        entry(AttachKind::media, texts.text(L10nKey::chatPhotoOrVideo), "photo_library"));
    entries.append(entry(AttachKind::file, texts.text(L10nKey::chatFile), "file"));
    if (canSendPoll) {
        entries.append(entry(AttachKind::poll, texts.text(L10nKey::chatPoll), "poll"));
    }
    return entries;
}

AttachMenuPlacement attachMenuPlacement(QSizeF window, QRectF button) {
    AttachMenuPlacement placement;
    placement.width = std::max<qreal>(0, std::min<qreal>(window.width() - 16, 248));
    const qreal rightmost = window.width() - placement.width - 8;
    placement.x = std::max<qreal>(8, std::min(button.left(), rightmost));
    placement.bottom = button.top() - 8;
    placement.maximumHeight = std::max<qreal>(0, button.top() - 16);
    return placement;
}

} // namespace zv
