#include "message_view/media_tiles.h"

#include "api/format_file_size.h"
#include "message_view/color_luminance.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

std::optional<int> positiveInteger(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < 1 || number > 1e9) {
        return std::nullopt;
    }
    return int(number);
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QSizeF videoTileSize(bool hasCaption, std::optional<int> height, std::optional<int> width,
                     qreal availableWidth) {
    const qreal base = std::min<qreal>(availableWidth, 300);
    qreal w = base;
    qreal h = base;
    if (width && height && *width >= 1 && *height >= 1) {
        const qreal scale = base / qreal(std::max(*width, *height));
        w = *width * scale;
        h = *height * scale;
    }
    const qreal least = std::min<qreal>(availableWidth, 96);
    w = std::max(w, least);
    h = std::max(h, least);
    if (hasCaption) {
        w = std::max(w, std::min<qreal>(availableWidth, 200));
    }
    return {w, h};
}

QSizeF videoTileSize(const QJsonObject &content, bool hasCaption, qreal availableWidth) {
    const QJsonObject info = content.value(QStringLiteral("info")).toObject();
    return videoTileSize(hasCaption, positiveInteger(info.value(QStringLiteral("h"))),
                         positiveInteger(info.value(QStringLiteral("w"))), availableWidth);
}

QString sharedItemDuration(const QJsonValue &milliseconds) {
    if (!milliseconds.isDouble() || !(milliseconds.toDouble() > 0) ||
        !std::isfinite(milliseconds.toDouble())) {
        return {};
    }
    const qint64 s = std::llround(milliseconds.toDouble() / 1000);
    if (s < 3600) {
        return QString::number(s / 60) + QLatin1Char(':') + twoDigits(s % 60);
    }
    return QString::number(s / 3600) + QLatin1Char(':') + twoDigits(s / 60 % 60) +
           QLatin1Char(':') + twoDigits(s % 60);
}

QString formatMediaDuration(qint64 milliseconds) {
    const qint64 s = std::max<qint64>(milliseconds, 0) / 1000;
    if (s < 3600) {
        return twoDigits(s / 60) + QLatin1Char(':') + twoDigits(s % 60);
    }
    return QString::number(s / 3600) + QLatin1Char(':') + twoDigits(s / 60 % 60) +
           QLatin1Char(':') + twoDigits(s % 60);
}

QString fileTileName(const QJsonObject &content, const QString &body) {
    const QJsonValue name = content.value(QStringLiteral("filename"));
    return name.isString() ? name.toString() : body;
}

QString fileTileKind(const QString &name, const QJsonObject &content) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        return name.mid(dot + 1).toUpper();
    }
    const QJsonValue mimeType =
        content.value(QStringLiteral("info")).toObject().value(QStringLiteral("mimetype"));
    if (mimeType.isString() && !mimeType.toString().isEmpty()) {
        return mimeType.toString().toUpper();
    }
    return QStringLiteral("UNKNOWN");
}

QString fileTileSize(const QJsonObject &content) {
    const QJsonValue size =
        content.value(QStringLiteral("info")).toObject().value(QStringLiteral("size"));
    const double bytes = size.toDouble(-1);
    if (!size.isDouble() || bytes < 0 || bytes != std::trunc(bytes)) {
        return QStringLiteral("?MB");
    }
    return formatByteCount(qint64(bytes));
}

QString callTileTitle(const CallSummary &summary) {
    const auto pick = [&summary](const char *videoId, const char *voiceId) {
        return qtTrId(summary.video ? videoId : voiceId);
    };
    if (summary.group) {
        return pick(QT_TRID_NOOP("callStartedGroupVideo"), QT_TRID_NOOP("callStartedGroup"));
    }
    if (summary.outgoing) {
        return pick(QT_TRID_NOOP("callOutgoingVideo"), QT_TRID_NOOP("callOutgoing"));
    }
    return pick(QT_TRID_NOOP("callIncomingVideo"), QT_TRID_NOOP("callIncoming"));
}

std::optional<QString> callTileStatus(const CallSummary &summary) {
    if (summary.ongoing) {
        return summary.group || !summary.outgoing ? qtTrId("callTileJoin")
                                                  : qtTrId("callTileCalling");
    }
    if (summary.answered == true) {
        if (!summary.duration) {
            return std::nullopt;
        }
        return CallSummary::durationText(*summary.duration);
    }
    if (summary.answered != false) {
        return std::nullopt;
    }
    if (!summary.group && summary.outgoing) {
        switch (summary.outcome.value_or(CallOutcome::cancelled)) {
        case CallOutcome::noAnswer:
            return qtTrId("callTileNoAnswer");
        case CallOutcome::declined:
            return qtTrId("callTileDeclinedByPeer");
        default:
            return qtTrId("callTileCanceled");
        }
    }
    if (!summary.group && summary.outcome == CallOutcome::declined) {
        return qtTrId("callTileDeclined");
    }
    if (summary.group && summary.outgoing) {
        return qtTrId("callTileNoAnswer");
    }
    return qtTrId("callTileMissed");
}

QColor callArrowColor(bool unanswered, const QColor &textColor) {
    if (isLightColor(textColor)) {
        return unanswered ? QColor(0xEF, 0x9A, 0x9A) : QColor(0x81, 0xC7, 0x84);
    }
    return unanswered ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x38, 0x8E, 0x3C);
}

} // namespace zv
