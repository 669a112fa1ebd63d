#pragma once

#include "api/async.h"
#include "api/uia_auth_data.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

struct AuthenticationFlow;

enum class UiaRequestState { loading, done, fail, waitForUser };

// The stages a user may complete next, each once, in the order of the flows: for each flow
// whose first stages (as many as are completed) hold every completed stage, the stage right
// after them.
QStringList uiaNextStages(const QList<AuthenticationFlow> &flows, const QStringList &completed);

// One call behind user-interactive authentication. It runs the call; when the server
// answers with a challenge it keeps the challenge's session, works out the next stages and
// waits (waitForUser) until the user interface runs it again with authentication data.
// Every outcome ends in a state: run never throws.
class UiaRequest : public std::enable_shared_from_this<UiaRequest> {
public:
    using UpdateCallback = std::function<void(UiaRequestState)>;

    virtual ~UiaRequest() = default;

    UiaRequestState state() const { return state_; }
    const std::optional<QString> &session() const { return session_; }
    const QStringList &nextStages() const { return nextStages_; }
    // The "params" of the last challenge: stage type -> its parameters.
    const QJsonObject &params() const { return params_; }
    const std::exception_ptr &error() const { return error_; }

    // Runs the call with the authentication data (none for the first try).
    QCoro::Task<void> run(std::shared_ptr<const UiaAuthData> auth = nullptr);
    // Fails the request with the error, or with "Request has been canceled" without one.
    void cancel(std::exception_ptr error = nullptr);
    void setState(UiaRequestState state);
    void setOnUpdate(UpdateCallback onUpdate) { onUpdate_ = std::move(onUpdate); }
    // Completes once the request is done or has failed; rethrows its error.
    QCoro::Task<void> finished();

protected:
    explicit UiaRequest(UpdateCallback onUpdate);
    virtual QCoro::Task<void> runCall(std::optional<QJsonObject> auth) = 0;

private:
    UpdateCallback onUpdate_;
    std::optional<QString> session_;
    UiaRequestState state_ = UiaRequestState::loading;
    std::exception_ptr error_;
    QStringList nextStages_;
    QJsonObject params_;
    detail::CompletionSignal ended_;
};

// A UiaRequest of a call that gives a T.
template <typename T>
class TypedUiaRequest : public UiaRequest {
public:
    using Call = std::function<QCoro::Task<T>(std::optional<QJsonObject> auth)>;

    // Made in state loading; the caller runs it the first time.
    static std::shared_ptr<TypedUiaRequest> create(Call call, UpdateCallback onUpdate) {
        return std::shared_ptr<TypedUiaRequest>(
            new TypedUiaRequest(std::move(call), std::move(onUpdate)));
    }

    const std::optional<T> &result() const { return result_; }

private:
    TypedUiaRequest(Call call, UpdateCallback onUpdate)
        : UiaRequest(std::move(onUpdate))
        , call_(std::move(call)) {}

    QCoro::Task<void> runCall(std::optional<QJsonObject> auth) override {
        result_.emplace(co_await call_(std::move(auth)));
    }

    Call call_;
    std::optional<T> result_;
};

} // namespace zv
