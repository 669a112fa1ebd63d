#include "api/format_file_size.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "app/exception_to_user_text.h"
#include "app/qml_views.h"
#include "company/cases/case_records.h"
#include "media/image_computations.h"
#include "media/test_images.h"
#include "pages/chat/report_case_form.h"
#include "pages/chat/send_file_dialog.h"
#include "room/signed_in_room_fixture.h"
#include "support/language_scope.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

class ReportCaseFormTest : public SignedInRoomFixture {
protected:
    // As the app's clients: pictures are measured and shrunk in place.
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInRoomFixture::clientOptions();
        NativeComputations computations = NativeComputations::builtIn();
        addImageComputations(computations);
        options.nativeImplementations =
            std::make_shared<NativeImplementationsInPlace>(std::move(computations));
        return options;
    }

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.canonical_alias"),
                               {{"alias", "#developers:localhost"}}, QString());
    }

    void open() {
        initAndSync();
        await(room->loadRemainingStates());
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
        form = std::make_unique<ReportCaseForm>(shared, room);
        QObject::connect(form.get(), &ReportCaseForm::finished, &context,
                         [this](const QString &id) { finishedWith.append(id); });
    }

    QString file(const QString &name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(out.resize(size));
        return path;
    }

    void sendAndWait() {
        bool done = false;
        runDetached([](ReportCaseForm *f, bool *d) -> QCoro::Task<void> {
            co_await f->sendNow();
            *d = true;
        }(form.get(), &done));
        ASSERT_TRUE(processEventsUntil([&] { return done; }, 60000));
    }

    QList<QJsonObject> sent(const QString &type = eventType::roomMessage) const {
        QList<QJsonObject> events;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            if (event.value("type").toString() == type && event.value("sender") == alice) {
                events.append(event);
            }
        }
        return events;
    }

    QList<QString> txidsOfPuts(const QString &type) const {
        QList<QString> txids;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/" + type + "/")) {
            if (request.method == "PUT") {
                txids.append(request.path.section(u'/', -1));
            }
        }
        return txids;
    }

    LanguageScope english{Language::english};
    QTemporaryDir dir;
    std::shared_ptr<Client> shared;
    std::unique_ptr<ReportCaseForm> form;
    QObject context;
    QStringList finishedWith;
};

TEST_F(ReportCaseFormTest, ARetrySendsOnlyTheFileThatFailed) {
    open();
    form->setDescription(QStringLiteral("  Printer on fire  "));
    form->setCritical(true);
    form->addFiles({file(QStringLiteral("first.txt"), 10), file(QStringLiteral("second.txt"), 20)});
    ASSERT_EQ(form->attachments()->count(), 2);
    const QString secondTxid = form->attachments()->all()[1].id;
    homeserver.refuseUploads(1, 1);

    sendAndWait();
    EXPECT_TRUE(finishedWith.isEmpty());
    EXPECT_TRUE(form->locked());
    EXPECT_EQ(form->sendLabel(), QStringLiteral("Retry"));
    EXPECT_TRUE(form->attachments()->all()[0].sent);
    EXPECT_TRUE(form->attachments()->all()[1].failed);
    EXPECT_EQ(form->progressText(), QStringLiteral("Files sent: 1/2"));

    // Locked: nothing of the report changes any more.
    form->setDescription(QStringLiteral("Something else"));
    form->setCritical(false);
    form->addFiles({file(QStringLiteral("third.txt"), 5)});
    form->attachments()->remove(form->attachments()->all()[0].id);
    EXPECT_EQ(form->attachments()->count(), 2);
    EXPECT_TRUE(form->critical());

    sendAndWait();
    ASSERT_EQ(finishedWith.size(), 1);
    const QList<QJsonObject> messages = sent();
    ASSERT_EQ(messages.size(), 3) << "the case message and two files, each once";
    const QJsonObject caseMessage = messages[0];
    EXPECT_EQ(finishedWith[0], caseMessage.value("event_id").toString());
    const QJsonObject content = caseMessage.value("content").toObject();
    EXPECT_EQ(content.value("body").toString(), QStringLiteral("🚨 Printer on fire"));
    EXPECT_EQ(content.value(msgType::companyCase).toObject(),
              (QJsonObject{{"priority", "critical"}, {"text", "Printer on fire"}}));
    for (int i = 1; i < 3; ++i) {
        const QJsonObject file = messages[i].value("content").toObject();
        EXPECT_EQ(file.value(caseAttachmentKey), QJsonValue(true));
        EXPECT_EQ(file.value("m.relates_to").toObject().value("rel_type").toString(),
                  QStringLiteral("m.thread"));
        EXPECT_EQ(file.value("m.relates_to").toObject().value("event_id"),
                  caseMessage.value("event_id"));
    }
    EXPECT_EQ(messages[2].value("content").toObject().value("body").toString(),
              QStringLiteral("second.txt"));
    const QList<QString> puts = txidsOfPuts(eventType::roomMessage);
    EXPECT_EQ(puts.size(), 3) << "the failed file's message never went out";
    EXPECT_EQ(puts.last(), secondTxid) << "the file keeps the transaction id it got when added";
    const std::optional<QJsonObject> report = homeserver.stateEvent(
        roomId, caseEventType::report, caseMessage.value("event_id").toString());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->value("content").toObject(), (QJsonObject{{"priority", "critical"}}));
    int reportPuts = 0;
    for (const RecordedRequest &request : homeserver.server().requests(
             "/_matrix/client/v3/rooms/" + roomId + "/state/" + caseEventType::report + "/")) {
        reportPuts += request.method == "PUT" ? 1 : 0;
    }
    EXPECT_EQ(reportPuts, 1) << "the report state is written once";
}

TEST_F(ReportCaseFormTest, APictureIsSentShrunkToItsLongestSideOf1600) {
    open();
    const QString path = dir.filePath(QStringLiteral("screen.png"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encodedImage(gradientImage(3000, 2000)));
    out.close();
    form->setDescription(QStringLiteral("The screen shows an error"));
    form->addFiles({path});
    sendAndWait();
    ASSERT_EQ(finishedWith.size(), 1);
    ASSERT_FALSE(homeserver.uploads().isEmpty());
    EXPECT_EQ(decodedSize(homeserver.uploads().first().bytes), QSize(1600, 1067));
}

TEST_F(ReportCaseFormTest, AReportWithoutFilesClosesOnceTheReportStateIsWritten) {
    open();
    form->setDescription(QStringLiteral("   "));
    EXPECT_FALSE(form->canSend()) << "a description of blanks";
    form->send();
    form->setDescription(QStringLiteral("Login page is blank"));
    EXPECT_TRUE(form->canSend());
    sendAndWait();
    ASSERT_EQ(finishedWith.size(), 1);
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].value("content").toObject().value("body").toString(),
              QStringLiteral("🔴 Login page is blank"));
    EXPECT_TRUE(homeserver.stateEvent(roomId, caseEventType::report, finishedWith[0]));
}

TEST_F(ReportCaseFormTest, NobodyReportsOutsideTheDevelopersRoom) {
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.canonical_alias"),
                           {{"alias", "#general:localhost"}}, QString());
    open();
    form->setDescription(QStringLiteral("Printer on fire"));
    sendAndWait();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(form->locked());
}

// The sheet of a form, shown in an offscreen window.
class ReportCaseSheetViewTest : public ReportCaseFormTest {
protected:
    void show() {
        open();
        prepareQmlEngine(engine);
        window.resize(800, 900);
        window.show();
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/ReportCaseSheet.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        sheet.reset(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())},
             {QStringLiteral("form"), QVariant::fromValue<QObject *>(form.get())}}));
        ASSERT_TRUE(sheet) << component.errorString().toStdString();
        QMetaObject::invokeMethod(sheet.get(), "open");
        ASSERT_TRUE(processEventsUntil([&] { return sheet->property("opened").toBool(); }));
    }

    // The shown item of that name in the window.
    QQuickItem *item(const QString &name) const { return findShown(window.contentItem(), name); }

    static QQuickItem *findShown(QQuickItem *root, const QString &name) {
        if (!root || !root->isVisible()) {
            return nullptr;
        }
        if (root->objectName() == name) {
            return root;
        }
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = findShown(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    // A small picture in the format its name says, or a file of ten bytes.
    QString attachment(const QString &name) {
        const QString path = file(name, 0);
        const char *format = name.endsWith(QLatin1String(".png"))   ? "PNG"
                             : name.endsWith(QLatin1String(".jpg")) ? "JPEG"
                                                                    : nullptr;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(format ? encodedImage(gradientImage(40, 30), format) : QByteArray(10, 'x'));
        return path;
    }

    static QString key(int index) {
        return QStringLiteral("case_attachment_") + QString::number(index);
    }

    // The label of the file chip with that key; "" when there is none.
    QString chipLabel(int index) const {
        QQuickItem *chip = item(key(index));
        QQuickItem *label =
            chip ? findShown(chip, QStringLiteral("case_attachment_label")) : nullptr;
        return label ? label->property("text").toString() : QString();
    }

    void TearDown() override {
        sheet.reset();
        ReportCaseFormTest::TearDown();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> sheet;
};

// One picture is a preview as wide as the form and 220 high; several are 132 x 132 squares
// in a row; a file that is no picture is a chip with its name and no preview.
TEST_F(ReportCaseSheetViewTest, PicturesArePreviewsAndOtherFilesChips) {
    struct Case {
        const char *label;
        QStringList names;
        int previews;
    };
    const Case cases[] = {
        {"one picture", {QStringLiteral("one.png")}, 1},
        {"three pictures",
         {QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("c.png")},
         3},
        {"a file", {QStringLiteral("report.pdf")}, 0},
    };
    ASSERT_NO_FATAL_FAILURE(show());
    auto *previews = qobject_cast<QQuickItem *>(
        sheet->findChild<QObject *>(QStringLiteral("case_media_previews")));
    ASSERT_TRUE(previews);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        while (form->attachments()->count() > 0) {
            form->attachments()->remove(form->attachments()->all()[0].id);
        }
        QStringList paths;
        for (const QString &name : c.names) {
            paths.append(attachment(name));
        }
        form->addFiles(paths);
        ASSERT_TRUE(processEventsUntil([&] {
            return previews->property("count").toInt() == c.previews &&
                   item(key(int(c.names.size()) - 1));
        }));
        EXPECT_EQ(previews->isVisible(), c.previews > 0);
        for (int i = 0; i < c.previews; ++i) {
            QQuickItem *preview = item(key(i));
            ASSERT_TRUE(preview) << i;
            if (c.previews == 1) {
                EXPECT_GT(preview->width(), 300);
                EXPECT_DOUBLE_EQ(preview->width(), previews->width()) << "as wide as the form";
                EXPECT_DOUBLE_EQ(preview->height(), 220);
            } else {
                EXPECT_DOUBLE_EQ(preview->width(), 132);
                EXPECT_DOUBLE_EQ(preview->height(), 132);
                if (i > 0) {
                    EXPECT_DOUBLE_EQ(preview->x() - item(key(i - 1))->x(), 132 + 8);
                }
            }
            EXPECT_TRUE(item(QStringLiteral("case_attachment_remove_") + QString::number(i)));
        }
        if (c.previews == 0) {
            EXPECT_TRUE(processEventsUntil([&] { return chipLabel(0) == c.names[0]; }))
                << chipLabel(0).toStdString();
        }
    }
}

// After a send whose second file the server refused, the first chip is marked sent and the
// second reads " · Failed to send"; the locked form disables every remove button.
TEST_F(ReportCaseSheetViewTest, AFileThatFailedSaysSoOnItsChip) {
    ASSERT_NO_FATAL_FAILURE(show());
    form->setDescription(QStringLiteral("Printer on fire"));
    form->addFiles({file(QStringLiteral("first.txt"), 10), file(QStringLiteral("second.txt"), 20)});
    ASSERT_TRUE(processEventsUntil([&] { return !chipLabel(1).isEmpty(); }));
    EXPECT_EQ(chipLabel(0), QStringLiteral("first.txt"));
    EXPECT_EQ(chipLabel(1), QStringLiteral("second.txt"));
    homeserver.refuseUploads(1, 1);

    sendAndWait();
    ASSERT_TRUE(form->attachments()->all()[1].failed);
    ASSERT_TRUE(processEventsUntil(
        [&] { return chipLabel(1) == QStringLiteral("second.txt · Failed to send"); }));
    EXPECT_EQ(chipLabel(0), QStringLiteral("first.txt"));
    for (int i = 0; i < 2; ++i) {
        QQuickItem *remove = item(QStringLiteral("case_attachment_remove_") + QString::number(i));
        ASSERT_TRUE(remove) << i;
        EXPECT_FALSE(remove->isEnabled()) << i;
    }
}

// A remove button takes out the attachment of its key; the others take their new positions
// in the list as keys.
TEST_F(ReportCaseSheetViewTest, TheRemoveButtonOfAKeyRemovesThatAttachment) {
    ASSERT_NO_FATAL_FAILURE(show());
    form->addFiles({attachment(QStringLiteral("a.png")), attachment(QStringLiteral("b.png")),
                    attachment(QStringLiteral("notes.pdf"))});
    ASSERT_TRUE(processEventsUntil([&] { return item(key(2)); }));
    QQuickItem *remove = item(QStringLiteral("case_attachment_remove_1"));
    ASSERT_TRUE(remove);
    ASSERT_TRUE(remove->isEnabled());
    QMetaObject::invokeMethod(remove, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return !item(key(2)); }));
    ASSERT_EQ(form->attachments()->count(), 2);
    EXPECT_EQ(form->attachments()->all()[0].fileName, QStringLiteral("a.png"));
    EXPECT_EQ(form->attachments()->all()[1].fileName, QStringLiteral("notes.pdf"));
    EXPECT_EQ(chipLabel(1), QStringLiteral("notes.pdf")) << "the chip is now the second";
    ASSERT_TRUE(item(key(0)));
    EXPECT_DOUBLE_EQ(item(key(0))->height(), 220) << "one picture left: the wide preview";
}

// The description shows three lines at first, grows a line at a time up to eight, then keeps
// that height and scrolls.
TEST_F(ReportCaseSheetViewTest, TheDescriptionGrowsFromThreeToEightLinesThenScrolls) {
    ASSERT_NO_FATAL_FAILURE(show());
    QQuickItem *field = item(QStringLiteral("case_description_field"));
    QQuickItem *view = item(QStringLiteral("case_description_scroll"));
    ASSERT_TRUE(field && view);
    const auto heightFor = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i) {
            text.append(QStringLiteral("line ") + QString::number(i + 1));
        }
        field->setProperty("text", text.join(QLatin1Char('\n')));
        EXPECT_TRUE(processEventsUntil(
            [&] { return field->property("lineCount").toInt() == std::max(lines, 1); }));
        QCoreApplication::processEvents();
        return view->height();
    };
    const qreal empty = heightFor(0);
    const qreal three = heightFor(3);
    const qreal four = heightFor(4);
    const qreal line = four - three;
    EXPECT_GT(line, 0);
    EXPECT_DOUBLE_EQ(empty, three) << "three lines high when empty";
    EXPECT_DOUBLE_EQ(heightFor(1), three);
    const qreal eight = heightFor(8);
    EXPECT_NEAR(eight, three + 5 * line, 1.0);
    EXPECT_DOUBLE_EQ(heightFor(14), eight);
    EXPECT_GT(field->height(), view->height()) << "the longer text scrolls";
    EXPECT_DOUBLE_EQ(heightFor(2), three) << "and shrinks back with the text";
}

TEST(PreparedFileTest, IsNamedAfterTheLastSlashOrBackslash) {
    for (const QString &name :
         {QStringLiteral("/home/somchai/logs/app.log"),
          QStringLiteral("C:\\Users\\somchai\\app.log"), QStringLiteral("app.log")}) {
        const std::optional<MatrixFile> file = prepareFileForSending(
            PickedFile::fromBytes(QByteArray("log"), name, QStringLiteral("text/plain")));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->name, QStringLiteral("app.log")) << name.toStdString();
    }
}

struct SizeCase {
    const char *name;
    std::optional<qint64> uploadLimit;
    qint64 size;
    bool sent;
};

class ReportCaseFileSizeTest : public ReportCaseFormTest,
                               public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReportCaseFileSizeTest, FilesAboveTheUploadLimitFailBeforeAnyUpload) {
    const SizeCase &c = GetParam();
    homeserver.setMediaUploadSize(c.uploadLimit);
    open();
    form->setDescription(QStringLiteral("Big log"));
    form->addFiles({file(QStringLiteral("log.bin"), c.size)});
    sendAndWait();
    EXPECT_EQ(form->attachments()->all()[0].sent, c.sent);
    const QString reason = form->attachments()->all()[0].failureText;
    if (c.sent) {
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    } else {
        // The tile says why: the refusal of a file above the limit, as the user reads it.
        const qint64 limit = c.uploadLimit.value_or(100'000'000);
        EXPECT_EQ(reason, exceptionToUserText(
                              std::make_exception_ptr(FileTooLargeException(c.size, limit))));
        EXPECT_TRUE(reason.contains(formatFileSize(limit))) << reason.toStdString();
    }
    EXPECT_EQ(finishedWith.size(), c.sent ? 1 : 0);
    EXPECT_EQ(homeserver.uploadAttemptCount(), c.sent ? 1 : 0);
    EXPECT_EQ(sent().size(), c.sent ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ReportCaseFileSizeTest,
    ::testing::Values(SizeCase{"exactly the limit", 4096, 4096, true},
                      SizeCase{"one byte more", 4096, 4097, false},
                      SizeCase{"no limit given, 99 MB", std::nullopt, 99'000'000, true},
                      SizeCase{"no limit given, 101 MB", std::nullopt, 101'000'000, false}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::to_string(info.index); });

} // namespace
} // namespace zv
