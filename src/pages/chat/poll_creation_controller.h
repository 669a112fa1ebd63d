#pragma once

#include "app/page_state.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Room;

// The "Start poll" sheet of a chat: a question with two to ten answers, whether the answers
// show before the end and whether several may be chosen; it sends the poll to the room.
class PollCreationController : public zv::PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page controller")
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QStringList answers READ answers NOTIFY changed)
    Q_PROPERTY(bool answersVisible READ answersVisible WRITE setAnswersVisible NOTIFY changed)
    Q_PROPERTY(bool allowMultiple READ allowMultiple WRITE setAllowMultiple NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool canAddAnswer READ canAddAnswer NOTIFY changed)
    Q_PROPERTY(bool canRemoveAnswers READ canRemoveAnswers NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int maxQuestionLength READ maxQuestionLength CONSTANT)
    Q_PROPERTY(int maxAnswerLength READ maxAnswerLength CONSTANT)

public:
    static constexpr int minAnswers = 2;
    static constexpr int maxAnswers = 10;
    static constexpr int questionLength = 1024;
    static constexpr int answerLength = 64;

    explicit PollCreationController(std::shared_ptr<Room> room, QObject *parent = nullptr);

    QString question() const { return question_; }
    QStringList answers() const { return answers_; }
    bool answersVisible() const { return answersVisible_; }
    bool allowMultiple() const { return allowMultiple_; }
    // The trimmed question and every trimmed answer are filled in.
    bool canSubmit() const;
    bool canAddAnswer() const { return answers_.size() < maxAnswers; }
    bool canRemoveAnswers() const { return answers_.size() > minAnswers; }
    bool busy() const { return busy_; }
    int maxQuestionLength() const { return questionLength; }
    int maxAnswerLength() const { return answerLength; }
    // The transaction id of the first submission, kept for every later one.
    const std::optional<QString> &transactionId() const { return transactionId_; }

    Q_INVOKABLE void setQuestion(const QString &text);
    Q_INVOKABLE void setAnswer(int index, const QString &text);
    Q_INVOKABLE void addAnswer();
    Q_INVOKABLE void removeAnswer(int index);
    void setAnswersVisible(bool visible);
    void setAllowMultiple(bool allow);
    // Sends the poll; finished() once the room took it, errorReported() when it refused.
    Q_INVOKABLE void submit();
    // The sheet went away: nothing is reported any more (the dispose).
    Q_INVOKABLE void close() { dispose(); }

signals:
    void changed();
    void finished();
    void errorReported(const QString &message);

protected:
    void release() override { closed_ = true; }

private:
    QCoro::Task<void> submitTask();

    std::shared_ptr<Room> room_;
    QString question_;
    QStringList answers_{QString(), QString()};
    bool answersVisible_ = true;
    bool allowMultiple_ = false;
    bool busy_ = false;
    bool closed_ = false;
    std::optional<QString> transactionId_;
};

} // namespace zv
