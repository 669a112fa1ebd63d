#pragma once

#include "app/run_with_loading_dialog.h"
#include "support/next_signal.h"

#include <QPointer>
#include <QStringList>

namespace zv::testing {

// Keeps each alert dialog open until the test answers it (`open`), as a user would; loading
// dialogs close when their work is done, a failed one at once. A test answers every dialog it
// opened before it ends.
class OpenDialogHost : public DialogHost {
public:
    bool isMounted() const override { return mounted; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &dialog) override {
        if (!dialog.failed()) {
            QObject::connect(&dialog, &LoadingDialog::changed, &dialog, [&dialog] {
                if (dialog.failed()) {
                    dialog.close();
                }
            });
            co_await nextSignal(&dialog, &LoadingDialog::closeRequested);
        }
        loadingErrors.append(dialog.errorText());
    }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        titles.append(dialog.title());
        open = &dialog;
        if (!dialog.isClosed()) {
            co_await nextSignal(&dialog, &AlertDialog::closed);
        }
    }
    // The dialog now open, if any.
    AlertDialog *current() const { return open && !open->isClosed() ? open.data() : nullptr; }

    bool mounted = true;
    QPointer<AlertDialog> open;
    QStringList titles;
    QStringList loadingErrors;
};

} // namespace zv::testing
