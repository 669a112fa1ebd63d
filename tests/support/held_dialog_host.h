#pragma once

#include "app/alert_dialog.h"
#include "app/run_with_loading_dialog.h"

#include <QPointer>
#include <QStringList>

namespace zv::testing {

// Keeps each alert dialog open until the test answers it; the page may be closed meanwhile.
class HeldDialogHost : public DialogHost {
public:
    bool isMounted() const override { return mounted; }
    QCoro::Task<void> showLoadingDialog(LoadingDialog &) override { co_return; }
    QCoro::Task<void> showAlertDialog(AlertDialog &dialog) override {
        open = &dialog;
        ++shown;
        titles.append(dialog.title());
        if (!dialog.isClosed()) {
            co_await qCoro(&dialog, &AlertDialog::closed);
        }
        open = nullptr;
    }

    bool mounted = true;
    QPointer<AlertDialog> open;
    int shown = 0;
    QStringList titles;
};

} // namespace zv::testing
