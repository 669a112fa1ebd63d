#include "pages/chat/attach_menu.h"

#include "services/l10n.h"

#include <algorithm>

namespace zv {

namespace {

AttachMenuEntry entry(AttachAction::Value action, QString label, const char *icon) {
    return {action, std::move(label), QString::fromLatin1(icon)};
}

} // namespace

QString attachActionName(AttachAction::Value action) {
    switch (action) {
    case AttachAction::reportCase:
        return QStringLiteral("report_case");
    case AttachAction::media:
        return QStringLiteral("media");
    case AttachAction::file:
        return QStringLiteral("file");
    case AttachAction::camera:
        return QStringLiteral("camera");
    case AttachAction::location:
        return QStringLiteral("location");
    case AttachAction::poll:
        break;
    }
    return QStringLiteral("poll");
}

QList<AttachMenuEntry> attachMenuEntries(bool canReportCase, bool canSendPoll, bool offersCamera) {
    QList<AttachMenuEntry> entries;
    if (canReportCase) {
        entries.append(entry(AttachAction::reportCase, qtTrId("chatReportCase"), "assignment"));
    }
    entries.append(entry(AttachAction::media, qtTrId("chatPhotoOrVideo"), "photo_library"));
    if (offersCamera) {
        entries.append(entry(AttachAction::camera, qtTrId("chatTakePhoto"), "photo_camera"));
    }
    entries.append(entry(AttachAction::file, qtTrId("chatFile"), "insert_drive_file"));
    entries.append(entry(AttachAction::location, qtTrId("locationShare"), "location_on"));
    if (canSendPoll) {
        entries.append(entry(AttachAction::poll, qtTrId("chatPoll"), "poll"));
    }
    return entries;
}

int rearCameraIndex(const QList<int> &positions) {
    constexpr int backFace = 1;
    const qsizetype rear = positions.indexOf(backFace);
    if (rear >= 0) {
        return int(rear);
    }
    return positions.isEmpty() ? -1 : 0;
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
