#include "api/matrix_exception.h"
#include "client/uia_request.h"
#include "support/coro.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

MatrixException challenge(const QString &session, const QList<QStringList> &flows,
                          const QStringList &completed = {}) {
    QJsonArray flowList;
    for (const QStringList &flow : flows) {
        flowList.append(QJsonObject{{QStringLiteral("stages"), QJsonArray::fromStringList(flow)}});
    }
    QJsonObject raw{
        {QStringLiteral("session"), session},
        {QStringLiteral("flows"), flowList},
        {QStringLiteral("params"), QJsonObject{{QStringLiteral("m.login.terms"), QJsonObject()}}}};
    if (!completed.isEmpty()) {
        raw.insert(QStringLiteral("completed"), QJsonArray::fromStringList(completed));
    }
    return MatrixException(raw);
}

QString errorText(const std::exception_ptr &error) {
    return error ? exceptionText(error) : QString();
}

// A call that fails with the scripted challenges, one per try, then answers 7.
struct ScriptedCall {
    QList<std::optional<MatrixException>> answers;
    QList<std::optional<QJsonObject>> auths;

    TypedUiaRequest<int>::Call call() {
        return [this](std::optional<QJsonObject> auth) -> QCoro::Task<int> {
            auths.append(auth);
            if (!answers.isEmpty()) {
                if (const std::optional<MatrixException> next = answers.takeFirst()) {
                    throw *next;
                }
            }
            co_return 7;
        };
    }
};

TEST(UiaRequestTest, NextStages) {
    struct Case {
        const char *name;
        QList<QStringList> flows;
        QStringList completed;
        QStringList expected;
    };
    const Case cases[] = {
        {"first stages",
         {{"m.login.password"}, {"m.login.sso", "m.login.dummy"}},
         {},
         {"m.login.password", "m.login.sso"}},
        {"after a completed stage",
         {{"m.login.password", "m.login.terms"}, {"m.login.sso"}},
         {"m.login.password"},
         {"m.login.terms"}},
        {"a flow done already gives nothing", {{"m.login.password"}}, {"m.login.password"}, {}},
        {"a flow shorter than the completed stages", {{"a"}, {"a", "b", "c"}}, {"a", "b"}, {"c"}},
        {"a flow that started otherwise", {{"b", "c"}}, {"a"}, {}},
        {"one stage once", {{"a", "b"}, {"a", "b", "c"}}, {"a"}, {"b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<AuthenticationFlow> flows;
        for (const QStringList &stages : c.flows) {
            flows.append(AuthenticationFlow{stages});
        }
        EXPECT_EQ(uiaNextStages(flows, c.completed), c.expected);
    }
}

TEST(UiaRequestTest, WaitsForTheUserAndKeepsTheFirstSession) {
    ScriptedCall script;
    script.answers = {challenge(QStringLiteral("A"), {{"m.login.password", "m.login.terms"}}),
                      challenge(QStringLiteral("B"), {{"m.login.password", "m.login.terms"}},
                                {"m.login.password"}),
                      std::nullopt};
    QList<UiaRequestState> states;
    auto request = TypedUiaRequest<int>::create(
        script.call(), [&](UiaRequestState state) { states.append(state); });
    const std::shared_ptr<const UiaAuthData> none;
    await(request->run(none));
    EXPECT_EQ(request->state(), UiaRequestState::waitForUser);
    EXPECT_EQ(request->session(), QStringLiteral("A"));
    EXPECT_EQ(request->nextStages(), QStringList{QStringLiteral("m.login.password")});
    EXPECT_TRUE(request->params().contains(QStringLiteral("m.login.terms")));

    auto password = std::make_shared<UiaPasswordAuth>();
    password->type = QStringLiteral("m.login.password");
    password->session = request->session();
    password->password = QStringLiteral("pw");
    password->identifier.user = QStringLiteral("@alice:localhost");
    const std::shared_ptr<const UiaAuthData> first = password;
    await(request->run(first));
    EXPECT_EQ(request->state(), UiaRequestState::waitForUser);
    EXPECT_EQ(request->session(), QStringLiteral("A"));
    EXPECT_EQ(request->nextStages(), QStringList{QStringLiteral("m.login.terms")});

    auto terms = std::make_shared<UiaAuthData>();
    terms->type = QStringLiteral("m.login.terms");
    terms->session = request->session();
    const std::shared_ptr<const UiaAuthData> second = terms;
    await(request->run(second));
    EXPECT_EQ(request->state(), UiaRequestState::done);
    EXPECT_EQ(request->result(), 7);
    ASSERT_EQ(script.auths.size(), 3);
    EXPECT_FALSE(script.auths[0].has_value());
    EXPECT_EQ(script.auths[1]->value(QStringLiteral("session")), "A");
    EXPECT_EQ(script.auths[2]->value(QStringLiteral("session")), "A");
    EXPECT_EQ(states,
              (QList<UiaRequestState>{UiaRequestState::waitForUser, UiaRequestState::loading,
                                      UiaRequestState::waitForUser, UiaRequestState::loading,
                                      UiaRequestState::done}));
}

TEST(UiaRequestTest, Failures) {
    {
        SCOPED_TRACE("no stage left to do");
        ScriptedCall script;
        script.answers = {challenge(QStringLiteral("A"), {{"m.login.password"}},
                                    {"m.login.password", "m.login.dummy"})};
        auto request = TypedUiaRequest<int>::create(script.call(), {});
        const std::shared_ptr<const UiaAuthData> none;
        await(request->run(none));
        EXPECT_EQ(request->state(), UiaRequestState::fail);
        EXPECT_EQ(errorText(request->error()), "M_FORBIDDEN: Require additional authentication");
    }
    {
        SCOPED_TRACE("a refusal without a session");
        ScriptedCall script;
        script.answers = {
            MatrixException(QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_FORBIDDEN")},
                                        {QStringLiteral("error"), QStringLiteral("No")}})};
        auto request = TypedUiaRequest<int>::create(script.call(), {});
        const std::shared_ptr<const UiaAuthData> none;
        await(request->run(none));
        EXPECT_EQ(request->state(), UiaRequestState::fail);
        EXPECT_EQ(errorText(request->error()), "M_FORBIDDEN: No");
    }
    {
        SCOPED_TRACE("cancelled, twice the same state");
        ScriptedCall script;
        script.answers = {challenge(QStringLiteral("A"), {{"m.login.password"}})};
        QList<UiaRequestState> states;
        auto request = TypedUiaRequest<int>::create(
            script.call(), [&](UiaRequestState state) { states.append(state); });
        const std::shared_ptr<const UiaAuthData> none;
        await(request->run(none));
        request->setState(UiaRequestState::waitForUser);
        request->cancel();
        request->cancel();
        EXPECT_EQ(request->state(), UiaRequestState::fail);
        EXPECT_EQ(errorText(request->error()), "Request has been canceled");
        EXPECT_EQ(states,
                  (QList<UiaRequestState>{UiaRequestState::waitForUser, UiaRequestState::fail}));
        EXPECT_THROW(await(request->finished()), Exception);
    }
}

} // namespace
} // namespace zv
