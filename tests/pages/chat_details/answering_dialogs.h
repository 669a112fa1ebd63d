#pragma once

#include "app/run_with_loading_dialog.h"
#include "support/next_signal.h"
#include "support/signed_in_client_fixture.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace zv::testing {

// Answers every confirmation as told, after running `whileOpen` with the dialog up; loading
// dialogs are closed once they fail, as a user would.
class AnsweringDialogs : public DialogHost {
public:
    bool isMounted() const override { return true; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        if (!dialog.failed()) {
            QObject::connect(&dialog, &LoadingDialog::changed, &dialog, [&dialog] {
                if (dialog.failed()) {
                    dialog.close();
                }
            });
            co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        }
        errorText = dialog.errorText();
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        if (whileOpen) {
            whileOpen();
        }
        if (accept) {
            dialog.accept();
        } else {
            dialog.cancel();
        }
        co_return;
    }

    bool accept = true;
    std::function<void()> whileOpen;
    QStringList titles;
    QString errorText;
};

// A signed-in client whose pages wait behind loading dialogs on the test's clock: `finish`
// runs a page's task to its end while the clock moves.
class ChatDetailsFixture : public SignedInClientFixture {
protected:
    template <typename T>
    T finish(QCoro::Task<T> task) {
        std::optional<T> result;
        auto run = [&result](QCoro::Task<T> awaited) -> QCoro::Task<void> {
            result = co_await std::move(awaited);
        };
        QCoro::Task<void> running = run(std::move(task));
        EXPECT_TRUE(eventually([&] { return result.has_value(); }));
        await(std::move(running));
        return result.value_or(T{});
    }

    std::shared_ptr<Client> sharedClient() {
        return std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    AnsweringDialogs dialogs;
};

} // namespace zv::testing
