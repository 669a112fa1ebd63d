/*
 * Drives a PollCreationController against a scripted homeserver and checks what it sends. The
 * fixture syncs a room and routes the controller's two outcomes, finished and errorReported, into
 * a counter and a list. Sending is asynchronous, so a test calls submit, runs the event loop until
 * an outcome arrives, and only then reads the PUT requests that the server recorded.
 */
#include "pages/chat/poll_creation_controller.h"
#include "room/poll.h"
#include "room/signed_in_room_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class PollCreationControllerTest : public SignedInRoomFixture {
protected:
    // The controller takes room, so it is built last, after the base fixture has signed in and the
    // sync has run.
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
        creation = std::make_unique<PollCreationController>(room);
        QObject::connect(creation.get(), &PollCreationController::finished, &context,
                         [this] { ++finished; });
        QObject::connect(creation.get(), &PollCreationController::errorReported, &context,
                         [this](const QString &message) { errors.append(message); });
    }

    // Takes at most ten answers: addAnswer does nothing once there are ten, so a longer list would
    // never end the loop. The list is only grown, so passing fewer than two leaves the remaining
    // starting answers as they were.
    void fill(const QString &question, const QStringList &answers) {
        creation->setQuestion(question);
        while (creation->answers().size() < answers.size()) {
            creation->addAnswer();
        }
        for (int i = 0; i < answers.size(); ++i) {
            creation->setAnswer(i, answers[i]);
        }
    }

    // The path stops before the transaction id, so sends with different ids are all found, in one
    // list.
    QList<RecordedRequest> pollPuts() const {
        QList<RecordedRequest> puts;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/org.matrix.msc3381.poll.start/")) {
            if (request.method == "PUT") {
                puts.append(request);
            }
        }
        return puts;
    }

    std::unique_ptr<PollCreationController> creation;
    // Receiver of the connections. It is declared after creation and so destroyed before it, which
    // cuts the connections before the controller itself goes.
    QObject context;
    int finished = 0;
    QStringList errors;
};

TEST_F(PollCreationControllerTest, StartPollWaitsForAQuestionAndEveryAnswer) {
    EXPECT_EQ(creation->answers().size(), 2);
    EXPECT_TRUE(creation->answersVisible());
    EXPECT_FALSE(creation->allowMultiple());
    EXPECT_FALSE(creation->canSubmit());
    EXPECT_FALSE(creation->canRemoveAnswers()) << "two answers have no remove button";

    fill(QStringLiteral("Lunch?"), {QStringLiteral("Rice"), QStringLiteral("Noodles")});
    EXPECT_TRUE(creation->canSubmit());
    // The new answer has no text yet, and one empty answer is enough to block sending until it is
    // filled or removed.
    creation->addAnswer();
    EXPECT_FALSE(creation->canSubmit()) << "a third, empty answer";
    EXPECT_TRUE(creation->canRemoveAnswers());
    creation->removeAnswer(2);
    EXPECT_TRUE(creation->canSubmit());
    creation->setQuestion(QStringLiteral("   "));
    EXPECT_FALSE(creation->canSubmit()) << "a question of blanks";

    while (creation->canAddAnswer()) {
        creation->addAnswer();
    }
    EXPECT_EQ(creation->answers().size(), 10);
    // The limit holds in addAnswer itself and not just in canAddAnswer, so a call at ten changes
    // nothing.
    creation->addAnswer();
    EXPECT_EQ(creation->answers().size(), 10);
}

TEST_F(PollCreationControllerTest, ThePollGoesOutTrimmedWithItsChoices) {
    struct Case {
        const char *name;
        bool visible;
        bool multiple;
        int answers;
        QString kind;
        // One when a single choice is allowed, otherwise the number of answers, so four answers
        // give 4.
        int maxSelections;
    };
    const Case cases[] = {
        {"defaults", true, false, 2, "org.matrix.msc3381.poll.disclosed", 1},
        {"hidden answers, several of four", false, true, 4, "org.matrix.msc3381.poll.undisclosed",
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A controller for each case, so that no text or transaction id carries over from the one
        // before.
        PollCreationController dialog(room);
        int done = 0;
        QObject::connect(&dialog, &PollCreationController::finished, &context, [&] { ++done; });
        dialog.setQuestion(QStringLiteral("  Lunch?  "));
        // Starts at 2 because a new controller already has two answers; the case with four adds
        // two more.
        for (int i = 2; i < c.answers; ++i) {
            dialog.addAnswer();
        }
        for (int i = 0; i < c.answers; ++i) {
            dialog.setAnswer(i, QStringLiteral(" Answer %1 ").arg(i));
        }
        dialog.setAnswersVisible(c.visible);
        dialog.setAllowMultiple(c.multiple);
        // The server still holds the requests of earlier cases, so the test checks growth by one:
        // 0 to 1, then 1 to 2.
        const qsizetype before = pollPuts().size();
        dialog.submit();
        ASSERT_TRUE(processEventsUntil([&] { return done == 1; }));
        ASSERT_EQ(pollPuts().size(), before + 1);
        const QJsonObject sent = QJsonDocument::fromJson(pollPuts().last().body).object();
        const QJsonObject start = sent.value("org.matrix.msc3381.poll.start").toObject();
        EXPECT_EQ(start.value("kind").toString(), c.kind);
        EXPECT_EQ(start.value("max_selections").toInt(), c.maxSelections);
        const PollEventContent content = PollEventContent::fromJson(sent);
        EXPECT_EQ(content.start.question, "Lunch?");
        ASSERT_EQ(content.start.answers.size(), c.answers);
        // Answer ids count from 1, while the fallback text below numbers the same answers from 0.
        EXPECT_EQ(content.start.answers.first(), (PollAnswer{"1", "Answer 0"}));
        EXPECT_EQ(content.start.answers.at(1), (PollAnswer{"2", "Answer 1"}));
        if (c.answers == 2) {
            EXPECT_EQ(content.fallbackText, "Lunch?\n0. Answer 0\n1. Answer 1");
        }
    }
}

TEST_F(PollCreationControllerTest, ARetryAfterAFailedSendKeepsTheTransactionId) {
    // Scripts one refusal, which the first PUT uses up; the second submit gets the server's usual
    // answer and succeeds.
    homeserver.server().enqueue(
        "PUT", "/_matrix/client/v3/rooms/{roomId}/send/org.matrix.msc3381.poll.start/{txnId}",
        ScriptedResponse::matrixError(403, "M_FORBIDDEN", "Not now"));
    fill(QStringLiteral("Lunch?"), {QStringLiteral("Rice"), QStringLiteral("Noodles")});
    creation->submit();
    ASSERT_TRUE(processEventsUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(finished, 0) << "the sheet stays open";
    EXPECT_EQ(creation->question(), "Lunch?");
    ASSERT_TRUE(creation->transactionId());

    creation->submit();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    const QList<RecordedRequest> puts = pollPuts();
    ASSERT_EQ(puts.size(), 2);
    // The transaction id is the last part of the path. A homeserver uses it to recognise a
    // repeated request, so a retry under the same id can't create a second poll.
    EXPECT_EQ(puts[0].decodedPath, puts[1].decodedPath);
    EXPECT_TRUE(puts[1].decodedPath.endsWith("/" + *creation->transactionId()));
}

} // namespace
} // namespace zv
