#include "pages/chat/send_file_dialog.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

TEST(SendFileDialogState, TwoDialogsOpenedAndClosedLeaveTheOpenCountAsItWas) {
    struct Case {
        const char *name;
        std::function<void(SendFileDialogController &)> close;
    };
    const Case cases[] = {
        {"cancelled", [](SendFileDialogController &d) { d.cancel(); }},
        {"disposed", [](SendFileDialogController &d) { d.dispose(); }},
        {"cancelled and disposed",
         [](SendFileDialogController &d) {
             d.cancel();
             d.dispose();
             d.dispose();
         }},
        {"only destroyed", [](SendFileDialogController &) {}},
    };
    const QList<PickedFile> files{PickedFile::fromBytes(
        QByteArray("hello"), QStringLiteral("a.txt"), QStringLiteral("text/plain"))};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = SendFileDialogController::openCount();
        auto first = std::make_unique<SendFileDialogController>(SendFileDialogEnvironment{}, files);
        EXPECT_EQ(SendFileDialogController::openCount(), before + 1);
        auto second =
            std::make_unique<SendFileDialogController>(SendFileDialogEnvironment{}, files);
        EXPECT_EQ(SendFileDialogController::openCount(), before + 2);
        c.close(*first);
        c.close(*second);
        first.reset();
        second.reset();
        EXPECT_EQ(SendFileDialogController::openCount(), before);
    }
}

} // namespace
} // namespace zv
