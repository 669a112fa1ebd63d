#include "app/interactive_auth.h"

#include "api/logger.h"
#include "api/matrix_api_base.h"
#include "client/client.h"
#include "client/uia_request.h"

#include <QUrl>

namespace zv {

namespace {

const QString passwordStage = QStringLiteral("m.login.password");
const QString dummyStage = QStringLiteral("m.login.dummy");

// The page that completes a stage: its "url" parameter when it has a usable one, else the
// homeserver's standard fallback page.
std::pair<QUrl, bool> webStagePage(const Client &client, const UiaRequest &request,
                                   const QString &stage) {
    const QString given =
        request.params().value(stage).toObject().value(QStringLiteral("url")).toString();
    const QUrl url(given, QUrl::StrictMode);
    if (!given.isEmpty() && url.isValid() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
        return {url, true};
    }
    const QueryParameters query{{QStringLiteral("session"), request.session().value_or(QString())}};
    return {client.resolve(QStringLiteral("_matrix/client/v3/auth/") + encodeUriComponent(stage) +
                               QStringLiteral("/fallback/web"),
                           query),
            false};
}

QCoro::Task<void> answer(InteractiveAuthHost &host, std::shared_ptr<Client> client,
                         std::shared_ptr<UiaRequest> request) {
    const QString stage = request->nextStages().first();
    if (stage == passwordStage) {
        AlertDialog::Options options;
        options.title = qtTrId("uiaEnterPassword");
        options.hintText = QStringLiteral("******");
        options.obscureText = true;
        options.okLabel = qtTrId("ok");
        options.cancelLabel = qtTrId("cancel");
        const std::optional<QString> password =
            co_await showTextInputDialog(host.dialogs(), options);
        if (!password || password->isEmpty()) {
            request->cancel();
            co_return;
        }
        // The identifier is the raising account's own user, never a name the user typed.
        auto auth = std::make_shared<UiaPasswordAuth>();
        auth->type = passwordStage;
        auth->session = request->session();
        auth->identifier.user = client->userID().value_or(QString());
        auth->password = *password;
        const std::shared_ptr<const UiaAuthData> data = auth;
        co_await request->run(data);
        co_return;
    }
    if (stage == dummyStage) {
        auto auth = std::make_shared<UiaAuthData>();
        auth->type = dummyStage;
        auth->session = request->session();
        const std::shared_ptr<const UiaAuthData> data = auth;
        co_await request->run(data);
        co_return;
    }
    const auto [page, fromParams] = webStagePage(*client, *request, stage);
    AlertDialog::Options options;
    options.title = qtTrId("uiaFollowWebsite");
    options.okLabel = qtTrId("open");
    options.cancelLabel = qtTrId("cancel");
    const std::optional<OkCancelResult> choice =
        co_await showOkCancelAlertDialog(host.dialogs(), options);
    if (choice != OkCancelResult::ok) {
        request->cancel();
        co_return;
    }
    QCoro::Task<void> resumed = host.nextResume();
    host.openExternally(page.toString(QUrl::FullyEncoded));
    co_await std::move(resumed);
    auto auth = std::make_shared<UiaAuthData>();
    // After the standard fallback page the server knows the stage by the session alone.
    if (fromParams) {
        auth->type = stage;
    }
    auth->session = request->session();
    const std::shared_ptr<const UiaAuthData> data = auth;
    co_await request->run(data);
}

} // namespace

QCoro::Task<void> handleInteractiveAuth(InteractiveAuthHost &host, std::shared_ptr<Client> client,
                                        std::shared_ptr<UiaRequest> request) {
    if (!request || !client || request->state() != UiaRequestState::waitForUser ||
        request->nextStages().isEmpty()) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await answer(host, client, request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logger::instance().error(QStringLiteral("Error while background UIA"), failure);
        request->cancel(failure);
    }
}

} // namespace zv
