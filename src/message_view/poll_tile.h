#pragma once

#include "room/event.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zv {

class Timeline;

// What the poll tile's footer shows.
namespace PollFooter {
Q_NAMESPACE
QML_ELEMENT

// EndButton: the creator's "End poll"; AnswersHidden: the results wait for the end; Ended: the
// poll is over. Capitalised keys: QML's run-time lookup finds only those.
enum Value : int { Nothing, EndButton, AnswersHidden, Ended };
Q_ENUM_NS(Value)

} // namespace PollFooter

// One answer row of a poll.
struct PollAnswerRow {
    Q_GADGET
    QML_VALUE_TYPE(pollAnswerRow)
    Q_PROPERTY(QString answerId MEMBER answerId)
    Q_PROPERTY(QString text MEMBER text)
    // The own current vote holds the answer.
    Q_PROPERTY(bool chosen MEMBER chosen)
    Q_PROPERTY(int votes MEMBER votes)
    // "One vote" or "<n> votes".
    Q_PROPERTY(QString voteLabel MEMBER voteLabel)
    // The voters of this answer against all voters, 0 ... 1; 0 when nobody voted.
    Q_PROPERTY(qreal share MEMBER share)
    Q_PROPERTY(QStringList voterNames MEMBER voterNames)
    // Each voter's picture ("mxc://" address, "" without one), in the order of voterNames.
    Q_PROPERTY(QStringList voterAvatarUris MEMBER voterAvatarUris)
    // The voters' names, comma-separated.
    Q_PROPERTY(QString voters MEMBER voters)

public:
    QString answerId;
    QString text;
    bool chosen = false;
    int votes = 0;
    QString voteLabel;
    qreal share = 0;
    QStringList voterNames;
    QStringList voterAvatarUris;
    QString voters;

    bool operator==(const PollAnswerRow &) const = default;
};

// Everything the poll tile draws, worked out from the poll and the open timeline.
struct PollTileState {
    Q_GADGET
    QML_VALUE_TYPE(pollTileState)
    // The poll could not be read: the tile shows only its notice.
    Q_PROPERTY(bool invalid MEMBER invalid)
    Q_PROPERTY(QString question MEMBER question)
    // The question as rich text whose web and e-mail addresses are links of the poll's item;
    // "" until the chat's display has drawn it (the view then shows the plain question).
    Q_PROPERTY(QString questionText MEMBER questionText)
    Q_PROPERTY(QList<zv::PollAnswerRow> answers MEMBER answers)
    Q_PROPERTY(bool showResults MEMBER showResults)
    Q_PROPERTY(bool canVote MEMBER canVote)
    Q_PROPERTY(bool ended MEMBER ended)
    // A PollFooter value.
    Q_PROPERTY(int footer MEMBER footer)
    Q_PROPERTY(QString footerText MEMBER footerText)

public:
    bool invalid = false;
    QString question;
    QString questionText;
    QList<PollAnswerRow> answers;
    bool showResults = false;
    bool canVote = false;
    bool ended = false;
    int footer = PollFooter::Nothing;
    QString footerText;
};

PollTileState pollTileState(const Event &poll, const Timeline &timeline);

// The own answers after tapping one: a new answer joins the current ones, and once they would
// pass the poll's limit it stands alone; tapping a chosen answer keeps the vote as it is.
QStringList nextPollSelection(QStringList current, const QString &answerId, qint64 maxSelections);

} // namespace zv
