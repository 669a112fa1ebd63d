#pragma once

#include "pages/chat/chat_page_controller.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QJsonDocument>

#include <memory>

namespace zv::testing {

// A signed-in client with a settings store, and a chat page over one of its rooms.
class ChatPageFixture : public SignedInClientFixture {
protected:
    // The page speaks English in these tests.
    testing::LanguageScope english{Language::english};

    void SetUp() override {
        SignedInClientFixture::SetUp();
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.ini"))));
    }

    void TearDown() override {
        page.reset();
        // Draft saves the page left running finish before the store goes.
        for (int i = 0; i < 4; ++i) {
            settleBriefly();
            await(store->flush());
        }
        SignedInClientFixture::TearDown();
    }

    std::shared_ptr<Client> sharedClient() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    ChatPageEnvironment pageEnvironment() {
        ChatPageEnvironment environment;
        environment.client = sharedClient();
        environment.store = store.get();
        environment.clock = clock;
        environment.voiceRecorders = voiceRecorders;
        return environment;
    }

    // The pages' voice recorder input; none takes the default microphone.
    std::function<std::unique_ptr<VoiceRecorderBackend>()> voiceRecorders;

    void setSetting(AppSetting setting, QVariant value) {
        await(zv::setSetting(setting, std::move(value), store.get()));
    }

    // Opens the page and waits for its first timeline load.
    ChatPageController &openPage(const QString &roomId, const QString &eventId = {}) {
        page = std::make_unique<ChatPageController>(pageEnvironment(), roomId, eventId);
        // Stands in for the list view: every scroll it is asked for ends at once.
        ChatPageController *opened = page.get();
        QObject::connect(
            opened, &ChatPageController::scrollToRowRequested, opened,
            [opened] { opened->scrollSettled(); }, Qt::QueuedConnection);
        await(page->waitUntilLoaded());
        QCoreApplication::processEvents();
        return *page;
    }

    void closePage() {
        page->close();
        page.reset();
    }

    QList<RecordedRequest> requests(const QString &pathPart, const QByteArray &method = {}) const {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            if (request.decodedPath.contains(pathPart) &&
                (method.isEmpty() || request.method == method)) {
                found.append(request);
            }
        }
        return found;
    }

    QList<QJsonObject> sentContents() const {
        QList<QJsonObject> contents;
        for (const RecordedRequest &request : requests(QStringLiteral("/send/"), "PUT")) {
            contents.append(request.json());
        }
        return contents;
    }

    // Runs queued work (detached sends and store writes) until the condition holds.
    bool settle(const std::function<bool()> &condition) { return processEventsUntil(condition); }

    // Waits until the client holds the room as the homeserver has it: the homeserver
    // answers a waiting sync as soon as the room's first event exists, so a room the client
    // knows may still lack the members and state of the next answers. The client has all
    // once its next sync waits at the server with nothing new to take.
    void settleServerRoom(const QString &roomId) {
        const QString ownUserId = *client->userID();
        ASSERT_TRUE(settle([&] {
            return client->getRoomById(roomId) != nullptr &&
                   homeserver.heldSyncCount(ownUserId) >= 1;
        })) << "the client never caught up with "
            << roomId.toStdString();
    }

    void settleBriefly() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ChatPageController> page;
    SyncFixtureBuilder sync{QStringLiteral("@alice:localhost")};
};

} // namespace zv::testing
