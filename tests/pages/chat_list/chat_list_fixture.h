#pragma once

#include "app/exception_to_user_text.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/room_kinds.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <memory>

namespace zv::testing {

// A signed-in client over the fake homeserver, the app's real settings store, and chat
// list pages over them that record the routes they open.
class ChatListFixture : public SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    }

    void TearDown() override {
        pages.clear();
        SignedInClientFixture::TearDown();
    }

    // The client's streams are read through a shared pointer that does not own it.
    std::shared_ptr<Client> sharedClient() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    ChatListController &openPage(bool attach = true,
                                 const std::function<void(ChatListEnvironment &)> &adjust = {}) {
        ChatListEnvironment environment;
        environment.store = store.get();
        L10n::instance().setLanguage(Language::english);
        environment.go = [this](const QString &location) { routes.append(location); };
        environment.showMessage = [this](const QString &text) { messages.append(text); };
        if (adjust) {
            adjust(environment);
        }
        pages.push_back(std::make_unique<ChatListController>(std::move(environment)));
        if (attach) {
            pages.back()->setClient(sharedClient());
        }
        return *pages.back();
    }

    static QStringList rowKeys(const ChatListController &page) {
        QStringList keys;
        for (const ChatListRow &row : const_cast<ChatListController &>(page).model().rows()) {
            keys.append(row.key);
        }
        return keys;
    }

    static const ChatListRow *rowOf(ChatListController &page, const QString &roomId) {
        for (const ChatListRow &row : page.model().rows()) {
            if (row.roomId == roomId) {
                return &row;
            }
        }
        return nullptr;
    }

    // What a view does for a row it draws: it reads the row's roles, the sender's name
    // among them.
    static void drawRow(ChatListController &page, const QString &roomId) {
        const QList<ChatListRow> &rows = page.model().rows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].roomId == roomId) {
                page.model().data(page.model().index(int(i)), ChatListModel::SenderNameRole);
                return;
            }
        }
    }

    QString roomId(const QString &localpart) const { return sync.roomIdFor(localpart); }

    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<SettingsStore> store;
    SyncFixtureBuilder sync{QStringLiteral("@alice:localhost")};
    std::vector<std::unique_ptr<ChatListController>> pages;
    QStringList routes;
    QStringList messages;
};

} // namespace zv::testing
