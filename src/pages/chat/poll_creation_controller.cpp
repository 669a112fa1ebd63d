#include "pages/chat/poll_creation_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "encryption/check_member_keys_before_send.h"
#include "room/poll.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QPointer>

namespace zv {

PollCreationController::PollCreationController(std::shared_ptr<Room> room, QObject *parent)
    : PageState(parent)
    , room_(std::move(room)) {}

bool PollCreationController::canSubmit() const {
    if (question_.trimmed().isEmpty()) {
        return false;
    }
    return std::none_of(answers_.cbegin(), answers_.cend(),
                        [](const QString &answer) { return answer.trimmed().isEmpty(); });
}

void PollCreationController::setQuestion(const QString &text) {
    const QString cut = text.left(questionLength);
    if (cut != question_) {
        question_ = cut;
        emit changed();
    }
}

void PollCreationController::setAnswer(int index, const QString &text) {
    if (index < 0 || index >= answers_.size()) {
        return;
    }
    const QString cut = text.left(answerLength);
    if (cut != answers_[index]) {
        answers_[index] = cut;
        emit changed();
    }
}

void PollCreationController::addAnswer() {
    if (canAddAnswer()) {
        answers_.append(QString());
        emit changed();
    }
}

void PollCreationController::removeAnswer(int index) {
    if (canRemoveAnswers() && index >= 0 && index < answers_.size()) {
        answers_.removeAt(index);
        emit changed();
    }
}

void PollCreationController::setAnswersVisible(bool visible) {
    if (visible != answersVisible_) {
        answersVisible_ = visible;
        emit changed();
    }
}

void PollCreationController::setAllowMultiple(bool allow) {
    if (allow != allowMultiple_) {
        allowMultiple_ = allow;
        emit changed();
    }
}

void PollCreationController::submit() {
    if (!canSubmit() || busy_ || closed_ || !room_) {
        return;
    }
    runDetached(submitTask());
}

QCoro::Task<void> PollCreationController::submitTask() {
    const QPointer<PollCreationController> self(this);
    const std::shared_ptr<Room> room = room_;
    busy_ = true;
    emit changed();
    co_await checkMemberKeysBeforeSend(room);
    if (!self || closed_) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (!transactionId_) {
            if (!room->host()) {
                throw Exception(QStringLiteral("A room without a client cannot send"));
            }
            transactionId_ = room->host()->generateUniqueTransactionId();
        }
        QList<PollAnswer> answers;
        for (int i = 0; i < answers_.size(); ++i) {
            answers.append({QString::number(i + 1), answers_[i].trimmed()});
        }
        const qint64 maxSelections = allowMultiple_ ? answers.size() : 1;
        const std::optional<PollKind> kind =
            answersVisible_ ? PollKind::disclosed : PollKind::undisclosed;
        const QString question = question_.trimmed();
        const std::optional<QString> txid = transactionId_;
        co_await room->startPoll(question, answers, kind, maxSelections, txid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    busy_ = false;
    emit changed();
    if (failure) {
        Logger::instance().warning(QStringLiteral("Unable to create poll"), failure);
        if (!closed_) {
            emit errorReported(exceptionToUserText(failure));
        }
        co_return;
    }
    if (!closed_) {
        emit finished();
    }
}

} // namespace zv
