#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace zv {

// Polls as MSC3381 has them, with MSC1767 text fallbacks.
namespace pollKey {
inline const QString start = QStringLiteral("org.matrix.msc3381.poll.start");
inline const QString response = QStringLiteral("org.matrix.msc3381.poll.response");
inline const QString end = QStringLiteral("org.matrix.msc3381.poll.end");
inline const QString text = QStringLiteral("org.matrix.msc1767.text");
} // namespace pollKey

enum class PollKind { disclosed, undisclosed };

QString toText(PollKind kind);

struct PollAnswer {
    QString id;
    QString text;

    bool operator==(const PollAnswer &) const = default;
};

struct PollStartContent {
    std::optional<PollKind> kind;
    qint64 maxSelections = 1;
    QString question;
    QList<PollAnswer> answers;

    // Fails with a FormatException for a content that is no poll.
    static PollStartContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct PollEventContent {
    QString fallbackText;
    PollStartContent start;

    // Fails with a FormatException for a content that is no poll.
    static PollEventContent fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// At most this many answers go into a poll.
inline constexpr int maxPollAnswers = 20;

} // namespace zv
