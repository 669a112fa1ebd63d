/*
 * Follows files from the moment they are picked, pasted, dropped, photographed or edited until
 * their events and uploads have been sent. The fixture creates a room on the fake homeserver,
 * opens the page and keeps the dialog that the page announces; the tests act on that dialog and
 * then compare sent contents, uploads and reported errors. Sending goes on in the event loop, so
 * its results are awaited with settle before they are read. A derived fixture encrypts the room
 * and shares a table of device counts with the client's encryption manager, so a test can change
 * what the client knows while it runs.
 */
#include "client/native_implementations.h"
#include "encryption/attachment_cipher.h"
#include "media/image_computations.h"
#include "media/test_images.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/picked_image_provider.h"
#include "pages/chat/send_file_dialog.h"
#include "pages/image_editor/image_editor_controller.h"
#include "room/room.h"
#include "support/encoded_media.h"
#include "support/language_scope.h"
#include "support/passive_client_encryption.h"

#include <QDir>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!files:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPageFilesTest : public ChatPageFixture {
protected:
    // Extends the base options with the image computations and file encryption. The encrypted
    // fixture calls this in turn and adds to the result, so both kinds of test run with the same
    // computations.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageFixture::clientOptions();
        NativeComputations computations = NativeComputations::builtIn();
        addImageComputations(computations);
        computations.encryptFile = encryptFileBlob;
        // The set has to be complete by here, because it is moved into the implementations and
        // later changes to the local would not reach them.
        options.nativeImplementations =
            std::make_shared<NativeImplementationsInPlace>(std::move(computations));
        return options;
    }

    // The order matters: Bob must exist before a room is created with him, the client must know
    // the room before the page opens, and the page must exist before its signals can be connected.
    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Files"), roomId);
        // A fatal failure inside the helper leaves just the helper; this wrapper ends SetUp as
        // well, so no page is opened on a room that never arrived.
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        openPage(roomId);
        QObject::connect(page.get(), &ChatPageController::sendFileDialogOpened, page.get(),
                         [this](SendFileDialogController *d) { dialog = d; });
        QObject::connect(page.get(), &ChatPageController::errorReported, page.get(),
                         [this](const QString &text) { reported.append(text); });
    }

    // A dialog that has been deleted counts as finished, since the guarded pointer then reads
    // null. The result of the wait is not checked, so the base teardown runs in either case.
    void TearDown() override {
        // Sends still running finish before the page goes.
        settle([&] { return !dialog || !dialog->sending(); });
        ChatPageFixture::TearDown();
    }

    // Writes the bytes below the fixture's directory and returns the file's URL. The QFile closes
    // on return, so the whole content is on disk before anybody gets the URL. A name used twice is
    // overwritten, as "a.png" is in the dialog table. The check on opening is not fatal because
    // ASSERT cannot be used in a function that returns a value.
    QUrl writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    // The encoding does not follow the name: "trip.v2.jpg" holds the same default format as
    // "1.png".
    QUrl image(const QString &name, int width = 40, int height = 30) {
        return writeFile(name, encodedImage(gradientImage(width, height)));
    }

    // Leaves out contents without a msgtype, so counts taken from the result are counts of
    // messages. The list is built anew on each call, which lets a settle condition poll it.
    QList<QJsonObject> messagesSent() const {
        QList<QJsonObject> messages;
        for (const QJsonObject &content : sentContents()) {
            if (content.contains(QStringLiteral("msgtype"))) {
                messages.append(content);
            }
        }
        return messages;
    }

    // Reads null once the dialog is deleted, but a cancelled dialog may live on for a while. Tests
    // therefore reset it by hand before they expect a new one.
    QPointer<SendFileDialogController> dialog;
    // Collects the page's error texts in the order they came; comparing the whole list also shows
    // that nothing else was reported.
    QStringList reported;
};

TEST_F(ChatPageFilesTest, DialogTable) {
    struct Case {
        const char *name;
        QStringList files;
        const char *title;
        bool compressedEnabled;
    };
    // The title counts the files and says "Media" while all of them are pictures or videos; one
    // PDF turns it into "Files". Compressing is offered as soon as one picture is among them, so
    // two videos alone do not get it.
    const Case cases[] = {
        {"one image", {QStringLiteral("a.png")}, "1 Media", true},
        {"an image and a PDF", {QStringLiteral("a.png"), QStringLiteral("b.pdf")}, "2 Files", true},
        {"only videos", {QStringLiteral("a.mp4"), QStringLiteral("b.webm")}, "2 Media", false},
        {"only a PDF", {QStringLiteral("b.pdf")}, "1 Files", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> urls;
        for (const QString &name : c.files) {
            // The files other than PNGs hold just the four bytes "data". That "a.mp4" still counts
            // as media shows that the title does not depend on a playable video.
            urls.append(name.endsWith(QLatin1String(".png")) ? image(name)
                                                             : writeFile(name, "data"));
        }
        // The dialog is announced during this call, which is why it can be checked without
        // waiting.
        page->openSendFileDialog(urls);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(dialog->compressedEnabled(), c.compressedEnabled);
        EXPECT_EQ(dialog->compressedChecked(), c.compressedEnabled) << "compress is on at start";
        EXPECT_TRUE(dialog->canSend());
        // The count is static, shared by all dialogs of the process. It has to be back at 0 right
        // after cancel, even if the dialog object itself is deleted later.
        EXPECT_EQ(SendFileDialogController::openCount(), 1);
        // Sizes are read once and shown by the list.
        SendFileListModel *model = dialog->files();
        ASSERT_TRUE(settle([&] {
            return model->data(model->index(0), SendFileListModel::SizeTextRole).toString() !=
                   QStringLiteral("Calculating file size...");
        }));
        dialog->cancel();
        // Without this reset the next round's check could be satisfied by the cancelled dialog of
        // this one.
        dialog = nullptr;
        EXPECT_EQ(SendFileDialogController::openCount(), 0);
    }
    // Removing the only file leaves nothing to send.
    page->openSendFileDialog({writeFile(QStringLiteral("c.txt"), "x")});
    ASSERT_TRUE(dialog);
    dialog->removeFile(0);
    EXPECT_FALSE(dialog->canSend());
    // Sending an empty list must do nothing: the dialog does not enter its sending state, whatever
    // caption it was given.
    dialog->send(QStringLiteral("ignored"));
    EXPECT_FALSE(dialog->sending());
    dialog->cancel();
}

// The three pictures share an album id and are numbered 0 to 2 of 3. The PDF cannot join the
// album, so it goes as a message of its own and carries the caption a second time.
TEST_F(ChatPageFilesTest, ThreeImagesAndAPdfGoAsOneAlbumWithTheCaptionTwice) {
    const QList<QUrl> files{image(QStringLiteral("1.png")), image(QStringLiteral("2.png")),
                            image(QStringLiteral("3.png")),
                            writeFile(QStringLiteral("doc.pdf"), "%PDF-1.4 body")};
    page->openSendFileDialog(files);
    ASSERT_TRUE(dialog);
    bool closed = false;
    // The flag takes the signal's own argument, so it becomes true only if the dialog closes as
    // sent.
    QObject::connect(dialog, &SendFileDialogController::closeRequested, page.get(),
                     [&](bool sent) { closed = sent; });
    dialog->send(QStringLiteral("  hi  "));
    // Checked before the event loop has run: the dialog asks to be closed at once, and the four
    // messages follow afterwards.
    EXPECT_TRUE(closed);
    ASSERT_TRUE(settle([&] { return messagesSent().size() == 4; }));
    const QList<QJsonObject> sent = messagesSent();
    // The caption arrives without its outer spaces and takes the place of the first picture's
    // name; the other two pictures keep their file names as body.
    EXPECT_EQ(sent[0].value("body").toString(), QStringLiteral("hi"));
    EXPECT_EQ(sent[1].value("body").toString(), QStringLiteral("2.png"));
    EXPECT_EQ(sent[2].value("body").toString(), QStringLiteral("3.png"));
    EXPECT_EQ(sent[3].value("body").toString(), QStringLiteral("hi"));
    // With a caption in the body, the file's name has to travel in a field of its own.
    EXPECT_EQ(sent[3].value("filename").toString(), QStringLiteral("doc.pdf"));
    EXPECT_EQ(sent[3].value("msgtype").toString(), QStringLiteral("m.file"));
    const QString albumId = sent[0].value("com.zavivari.album").toObject().value("id").toString();
    // Three missing ids would also be equal to each other, so the id must be shown to exist before
    // the loop compares with it.
    EXPECT_FALSE(albumId.isEmpty());
    for (int i = 0; i < 3; ++i) {
        const QJsonObject album = sent[i].value("com.zavivari.album").toObject();
        EXPECT_EQ(album.value("id").toString(), albumId);
        EXPECT_EQ(album.value("index").toInt(), i);
        EXPECT_EQ(album.value("count").toInt(), 3);
        EXPECT_EQ(sent[i].value("info").toObject().value("w").toInt(), 40);
    }
    EXPECT_FALSE(sent[3].contains("com.zavivari.album"));
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// The dialog's edit button: leaving the editor keeps the file; a saved edit replaces it by
// the edited PNG under the file's base name, and that picture is what the server receives.
TEST_F(ChatPageFilesTest, AnEditedPictureIsSentInPlaceOfTheFile) {
    // The second dot in the name shows that just the last suffix is exchanged: "trip.v2.jpg"
    // becomes "trip.v2.png", not "trip.png".
    page->openSendFileDialog({image(QStringLiteral("trip.v2.jpg"), 300, 200)});
    ASSERT_TRUE(dialog);
    QPointer<ImageEditorController> editor;
    QObject::connect(dialog, &SendFileDialogController::imageEditorOpened, page.get(),
                     [&](ImageEditorController *e) { editor = e; });
    dialog->editImage(0);
    // The editor loads its picture in the background; the test leaves, turns or saves it after it
    // is decoded.
    ASSERT_TRUE(settle([&] { return editor && editor->decoded(); }));
    editor->cancel();
    // Gives anything the cancel may have queued the chance to change the file before the name is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->pickedFiles().first().name, QStringLiteral("trip.v2.jpg"));
    // Otherwise the next wait would end at once on the first editor, which is already decoded.
    editor = nullptr;

    dialog->editImage(0);
    ASSERT_TRUE(settle([&] { return editor && editor->decoded(); }));
    // A quarter turn swaps the sides, so 300 by 200 must arrive as 200 by 300.
    editor->rotateRight();
    editor->save();
    ASSERT_TRUE(settle(
        [&] { return dialog->pickedFiles().first().name == QStringLiteral("trip.v2.png"); }));
    EXPECT_EQ(dialog->pickedFiles().first().mimeType, QStringLiteral("image/png"));
    // The edit replaces the entry; a count of 2 would mean that the original is sent along with
    // it.
    EXPECT_EQ(dialog->count(), 1);
    dialog->setCompress(false);
    dialog->send({});
    ASSERT_TRUE(settle([&] { return messagesSent().size() == 1; }));
    const QJsonObject sent = messagesSent().first();
    EXPECT_EQ(sent.value("body").toString(), QStringLiteral("trip.v2.png"));
    const QJsonObject info = sent.value("info").toObject();
    EXPECT_EQ(info.value("mimetype").toString(), QStringLiteral("image/png"));
    EXPECT_EQ(info.value("w").toInt(), 200);
    EXPECT_EQ(info.value("h").toInt(), 300);
    ASSERT_FALSE(homeserver.uploads().isEmpty());
    // Decodes the uploaded bytes themselves, because the event's info could name the right size
    // for the wrong picture.
    EXPECT_EQ(decodedSize(homeserver.uploads().first().bytes), QSize(200, 300));
}

// The camera view's photo opens the send-file dialog with its bytes; its file is gone.
TEST_F(ChatPageFilesTest, ACameraPhotoOpensTheDialog) {
    const QString path = page->cameraPhotoPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_NE(page->cameraPhotoPath(), path) << "each photo has a file of its own";
    {
        // The inner block closes the file, so the photo is completely written before the page is
        // told to read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodedImage(gradientImage(64, 48), "JPEG"));
    }
    page->sendCameraPhoto(path);
    ASSERT_TRUE(settle([&] { return dialog != nullptr; }));
    ASSERT_EQ(dialog->count(), 1);
    const PickedFile photo = dialog->pickedFiles().first();
    EXPECT_EQ(photo.mimeType, QStringLiteral("image/jpeg"));
    // The picture is held in memory from here on; the dialog cannot go back to the path, which no
    // longer exists.
    EXPECT_EQ(decodedSize(*photo.bytes), QSize(64, 48));
    EXPECT_FALSE(QFile::exists(path));
    dialog->cancel();
}

// The limit itself is still allowed: 1000 bytes pass and 1001 are refused. A refused file is
// reported by name and does not hold back the others.
TEST_F(ChatPageFilesTest, AFileOverTheLimitIsNamedAndTheOthersGo) {
    homeserver.setMediaUploadSize(1000);
    page->openSendFileDialog({writeFile(QStringLiteral("fits.bin"), QByteArray(1000, 'a')),
                              writeFile(QStringLiteral("big.bin"), QByteArray(1001, 'b'))});
    ASSERT_TRUE(dialog);
    dialog->setCompress(false);
    dialog->send({});
    // Waits for both outcomes, because the test relies on no order between the error for one file
    // and the message of the other.
    ASSERT_TRUE(settle([&] { return !reported.isEmpty() && messagesSent().size() == 1; }));
    EXPECT_EQ(reported, QStringList{QStringLiteral("big.bin: File too large. Limit: 1.0 KB")});
    EXPECT_EQ(messagesSent().first().value("body").toString(), QStringLiteral("fits.bin"));
    // A single upload proves that the large file was turned down before its bytes were sent.
    ASSERT_EQ(homeserver.uploads().size(), 1);
    EXPECT_EQ(homeserver.uploads().first().bytes, QByteArray(1000, 'a'));
}

// pasteFrom returns true when the page has taken the clipboard for a dialog and false when the
// text field should paste by itself. The blocks run on one page, so each has to leave no dialog
// behind for the next.
TEST_F(ChatPageFilesTest, PasteAndDrop) {
    // A file copied in the file manager.
    {
        QMimeData copied;
        copied.setUrls({writeFile(QStringLiteral("copied.txt"), "abc")});
        // A clipboard with files can also carry their addresses as text; the files take
        // precedence.
        copied.setText(QStringLiteral("file:///copied.txt"));
        EXPECT_TRUE(page->pasteFrom(&copied));
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->pickedFiles().size(), 1);
        EXPECT_EQ(dialog->pickedFiles().first().name, QStringLiteral("copied.txt"));
        dialog->cancel();
        dialog = nullptr;
    }
    // Image data from a browser, in a format without a name of its own.
    {
        QMimeData copied;
        copied.setData(QStringLiteral("image/bmp"), encodedImage(gradientImage(6, 4), "BMP"));
        EXPECT_TRUE(page->pasteFrom(&copied));
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->pickedFiles().size(), 1);
        const PickedFile pasted = dialog->pickedFiles().first();
        // The bitmap is converted on the way in: name and type both say PNG, while the size of 6
        // by 4 stays.
        EXPECT_EQ(pasted.name, QStringLiteral("image.png"));
        EXPECT_EQ(pasted.mimeType, QStringLiteral("image/png"));
        ASSERT_TRUE(pasted.bytes);
        EXPECT_EQ(decodedSize(*pasted.bytes), QSize(6, 4));
        // It has no file to show, so the preview draws its bytes, in the process.
        SendFileListModel *files = dialog->files();
        const QUrl preview = files->data(files->index(0), SendFileListModel::SourceRole).toUrl();
        ASSERT_EQ(preview.scheme(), QStringLiteral("image"));
        ASSERT_EQ(preview.host(), PickedImageProvider::name);
        // This provider is created by the test and still finds the picture, so the bytes are not
        // kept in a provider object but are shared between them.
        PickedImageProvider provider;
        QSize size;
        // The URL's path starts with a slash that is not part of the id, hence mid(1): "/x" asks
        // for "x".
        EXPECT_EQ(provider.requestImage(preview.path().mid(1), &size, {}).size(), QSize(6, 4));
        dialog->cancel();
        // The page lets a closed dialog go later; here at once.
        delete dialog.data();
        // Deleting the dialog has cleared the guarded pointer, so this block needs no reset by
        // hand.
        EXPECT_TRUE(provider.requestImage(preview.path().mid(1), &size, {}).isNull())
            << "the bytes go with the dialog";
    }
    // The picture's text is pasted once the picture is not sent.
    {
        QMimeData copied;
        copied.setData(QStringLiteral("image/png"), encodedImage(gradientImage(3, 3)));
        copied.setText(QStringLiteral("picture caption"));
        EXPECT_TRUE(page->pasteFrom(&copied));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->pickedFiles().first().name, QStringLiteral("image.png"));
        // While the dialog is open the text is held back; it reaches the field during cancel,
        // before any event is processed.
        EXPECT_EQ(page->composer().text(), QString());
        dialog->cancel();
        dialog = nullptr;
        EXPECT_EQ(page->composer().text(), QStringLiteral("picture caption"));
        page->composer().setValue(QString());
    }
    // Directories and plain text are no files: the field pastes the text itself.
    {
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QMimeData copied;
        copied.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")))});
        copied.setText(QStringLiteral("words"));
        EXPECT_FALSE(page->pasteFrom(&copied));
        EXPECT_FALSE(dialog);
    }
    // Dropped text or links.
    page->onFilesDropped({QUrl(QStringLiteral("https://example.org/picture.png"))});
    EXPECT_FALSE(dialog);
    // This is the first error of the whole test, so the comparison also shows that none of the
    // pastes above reported one.
    EXPECT_EQ(reported, QStringList{QStringLiteral(
                            "Only files saved on this computer can be dropped here. Save it "
                            "first, or use the attach button.")});
    // Dropped files open the dialog; while it is open, the page leaves drops to it.
    page->onFilesDropped({writeFile(QStringLiteral("d1.txt"), "1")});
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(page->acceptsDrag());
    const QPointer<SendFileDialogController> first = dialog;
    page->onFilesDropped({writeFile(QStringLiteral("d2.txt"), "2")});
    // The same dialog with a count of 1 means that the page neither opened a second one nor passed
    // the file on.
    EXPECT_EQ(dialog, first);
    EXPECT_EQ(dialog->count(), 1);
    // The open dialog takes drops through its own method, and there the second file is added.
    dialog->addDroppedFiles({writeFile(QStringLiteral("d3.txt"), "3")});
    EXPECT_EQ(dialog->count(), 2);
    dialog->cancel();
    dialog = nullptr;
    EXPECT_TRUE(page->acceptsDrag());
}

// A video shows its first frame in the dialog and is sent with that frame as its thumbnail,
// with the video's own size and length.
TEST_F(ChatPageFilesTest, AVideoIsPreviewedAndSentWithItsFirstFrame) {
    const QString path = dir.filePath(QStringLiteral("clip.mkv"));
    // Encoding depends on the local libmpv, so its absence skips the test instead of failing it.
    if (!writeColourVideo(path, "blue", 64, 48, 1.0)) {
        GTEST_SKIP() << "this libmpv cannot encode a test video";
    }
    page->openSendFileDialog({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("1 Media"));
    SendFileListModel *model = dialog->files();
    const QModelIndex row = model->index(0);
    EXPECT_TRUE(model->data(row, SendFileListModel::IsVideoRole).toBool());
    // The preview is made in the background; its aspect stays at 0 until the frame is there.
    ASSERT_TRUE(settle([&] {
        return model->data(model->index(0), SendFileListModel::PreviewAspectRole).toReal() > 0;
    }));
    // 64 by 48 gives about 1.333.
    EXPECT_DOUBLE_EQ(model->data(model->index(0), SendFileListModel::PreviewAspectRole).toReal(),
                     64.0 / 48.0);
    const QUrl still = model->data(model->index(0), SendFileListModel::PreviewRole).toUrl();
    ASSERT_TRUE(still.isLocalFile());
    EXPECT_EQ(QImage(still.toLocalFile()).size(), QSize(64, 48));

    dialog->send({});
    ASSERT_TRUE(settle([&] { return messagesSent().size() == 1; }));
    const QJsonObject sent = messagesSent().first();
    EXPECT_EQ(sent.value("msgtype").toString(), QStringLiteral("m.video"));
    const QJsonObject info = sent.value("info").toObject();
    EXPECT_EQ(info.value("w").toInt(), 64);
    EXPECT_EQ(info.value("h").toInt(), 48);
    // The duration is in milliseconds, so the clip of 1.0 seconds should read 1000; the margin of
    // 200 allows for an encoder that does not end exactly there.
    EXPECT_NEAR(info.value("duration").toInt(), 1000, 200);
    EXPECT_TRUE(info.value("thumbnail_url").toString().startsWith("mxc://"));
    const QJsonObject thumbnailInfo = info.value("thumbnail_info").toObject();
    EXPECT_EQ(thumbnailInfo.value("mimetype").toString(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(thumbnailInfo.value("w").toInt(), 64);
    ASSERT_EQ(homeserver.uploads().size(), 2);
    // The video is uploaded first and its thumbnail second, so index 1 is the still frame.
    EXPECT_EQ(decodedSize(homeserver.uploads()[1].bytes), QSize(64, 48));
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

// An encryption manager that knows the devices the test gives it.
class DeviceCountEncryption : public PassiveClientEncryption {
public:
    // The map is shared, not copied: a count that the test inserts later is found by the next
    // question to the client.
    explicit DeviceCountEncryption(std::shared_ptr<QMap<QString, int>> counts)
        : counts_(std::move(counts)) {}
    // Keeps two cases apart: no entry means that nothing is known about the user, while 0 means a
    // known list without devices.
    std::optional<int> knownDeviceCount(const QString &userId) const override {
        const auto found = counts_->constFind(userId);
        return found == counts_->constEnd() ? std::nullopt : std::optional<int>(*found);
    }

private:
    std::shared_ptr<QMap<QString, int>> counts_;
};

class ChatPageFilesEncryptedTest : public ChatPageFilesTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageFilesTest::clientOptions();
        // The factory captures a share of the map and not the fixture, so the encryption manager
        // can hold on to the map by itself.
        options.createEncryption = [counts = deviceCounts](Client &) {
            return std::make_unique<DeviceCountEncryption>(counts);
        };
        // As the app's clients: the bridge state is kept in every room.
        options.importantStateEvents.insert(QStringLiteral("m.bridge"));
        return options;
    }

    void SetUp() override {
        ChatPageFilesTest::SetUp();
        homeserver.appendEvent(roomId, sync.ownUserId(), QStringLiteral("m.room.encryption"),
                               {{"algorithm", "m.megolm.v1.aes-sha2"}}, QString());
        // The page is already open when the room becomes encrypted. The tests may start once the
        // client has seen the algorithm; before that the room would count as unencrypted.
        ASSERT_TRUE(settle([&] {
            const std::shared_ptr<Room> room = client->getRoomById(roomId);
            return room && room->encryptionAlgorithm().has_value();
        }));
    }

    // Made together with the fixture object, so it exists when clientOptions runs during SetUp.
    // Tests change the map's content and leave the pointer alone, because a new map would not be
    // seen by the encryption manager.
    std::shared_ptr<QMap<QString, int>> deviceCounts = std::make_shared<QMap<QString, int>>();
};

TEST_F(ChatPageFilesEncryptedTest, FilesForAPartnerWithoutDevicesStayInTheDialog) {
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    struct Case {
        const char *name;
        std::optional<int> bobDevices;
        bool othersHaveDevices;
    };
    // An unknown list and an empty list both count as no devices; a single device is enough to
    // allow sending.
    const Case cases[] = {
        {"no key list for bob", std::nullopt, false},
        {"a list without devices", 0, false},
        {"one device", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty map, so the row without a count really leaves Bob unknown.
        deviceCounts->clear();
        if (c.bobDevices) {
            deviceCounts->insert(bob, *c.bobDevices);
        }
        EXPECT_EQ(client->othersHaveDevices(*room), c.othersHaveDevices);
    }

    deviceCounts->clear();
    page->openSendFileDialog({writeFile(QStringLiteral("secret.txt"), "hidden")});
    ASSERT_TRUE(dialog);
    bool closed = false;
    QObject::connect(dialog, &SendFileDialogController::closeRequested, page.get(),
                     [&](bool) { closed = true; });
    dialog->send(QStringLiteral("for bob"));
    // The refusal comes during the call itself: the dialog stays open, keeps its file and has
    // neither uploaded nor sent anything.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(dialog->sending());
    EXPECT_TRUE(dialog->canSend()) << "the file is kept for a later try";
    EXPECT_EQ(dialog->count(), 1);
    EXPECT_EQ(reported, QStringList{QStringLiteral("The other party is currently not logged in "
                                                   "and therefore cannot receive messages!")});
    EXPECT_EQ(SendFileDialogController::openCount(), 1);
    EXPECT_TRUE(homeserver.uploads().isEmpty());
    EXPECT_TRUE(messagesSent().isEmpty());

    // Once bob has a device, the same dialog sends.
    deviceCounts->insert(bob, 1);
    dialog->send(QStringLiteral("for bob"));
    // The closing is again immediate; the message may still be on its way, and TearDown waits for
    // a dialog that is still sending.
    EXPECT_TRUE(closed);
    EXPECT_EQ(SendFileDialogController::openCount(), 0);
}

TEST_F(ChatPageFilesEncryptedTest, ARoomWithNobodyElseNeedsNoDevices) {
    // Nobody but the own user: nothing stands in the way.
    homeserver.createRoom(sync.ownUserId(), {}, QStringLiteral("Notes"),
                          QStringLiteral("!notes:localhost"));
    homeserver.appendEvent(QStringLiteral("!notes:localhost"), sync.ownUserId(),
                           QStringLiteral("m.room.encryption"),
                           {{"algorithm", "m.megolm.v1.aes-sha2"}}, QString());
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> room = client->getRoomById(QStringLiteral("!notes:localhost"));
        return room && room->encryptionAlgorithm().has_value();
    }));
    // No device is recorded for anybody here, so the answer comes from there being no other member
    // to ask about.
    EXPECT_TRUE(
        client->othersHaveDevices(*client->getRoomById(QStringLiteral("!notes:localhost"))));
}

TEST_F(ChatPageFilesEncryptedTest,
       OnlyADirectChatWhosePartnerHasNoDeviceTellsWhyInsteadOfTheComposer) {
    // The notice is compared as English text, so the language is fixed until the test ends.
    LanguageScope english(Language::english);
    const QString notice = QStringLiteral(
        "The other party is currently not logged in and therefore cannot receive messages!");
    // The page's room is a group of two: Bob without devices silences nobody.
    deviceCounts->clear();
    EXPECT_TRUE(page->canSend());
    EXPECT_EQ(page->writeRefusal(), QString());

    const QString directId = homeserver.createDirectChat(sync.ownUserId(), bob);
    homeserver.appendEvent(directId, sync.ownUserId(), QStringLiteral("m.room.encryption"),
                           {{"algorithm", "m.megolm.v1.aes-sha2"}}, QString());
    // Algorithm and partner reach the client through sync. The page is opened after both are
    // known, so that it judges an encrypted direct chat.
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> room = client->getRoomById(directId);
        return room && room->encryptionAlgorithm() && room->directChatPartnerId();
    }));
    closePage();
    openPage(directId);
    EXPECT_EQ(page->writeRefusal(), notice);
    EXPECT_TRUE(page->canSend()) << "the user may write; nobody could read it";

    // Once Bob signs in, the next sync brings the composer back.
    int announced = 0;
    QObject::connect(page.get(), &ChatPageController::roomChanged, page.get(),
                     [&] { ++announced; });
    // Changing the map tells nobody. The message appended next makes the homeserver deliver a
    // sync, and with it the page looks at the devices again.
    deviceCounts->insert(bob, 1);
    homeserver.appendEvent(directId, bob, QStringLiteral("m.room.message"),
                           {{"msgtype", "m.text"}, {"body", "hi"}}, QString());
    ASSERT_TRUE(settle([&] { return announced >= 1; })) << "the view hears of it";
    EXPECT_EQ(page->writeRefusal(), QString());
}

TEST_F(ChatPageFilesEncryptedTest, ABridgedDirectChatNeverWaitsForThePartnersDevices) {
    LanguageScope english(Language::english);
    deviceCounts->clear();
    const QString directId = homeserver.createDirectChat(sync.ownUserId(), bob);
    homeserver.appendEvent(directId, sync.ownUserId(), QStringLiteral("m.room.encryption"),
                           {{"algorithm", "m.megolm.v1.aes-sha2"}}, QString());
    // This event is the difference from the direct chat that refuses: Bob still has no device, yet
    // no notice appears.
    homeserver.appendEvent(directId, sync.ownUserId(), QStringLiteral("m.bridge"),
                           {{"protocol", QJsonObject{{"id", "telegram"}}}},
                           QStringLiteral("telegram"));
    // Also waits for the bridge state, which the client keeps because the fixture lists it among
    // the important events.
    ASSERT_TRUE(settle([&] {
        const std::shared_ptr<Room> room = client->getRoomById(directId);
        return room && room->encryptionAlgorithm() && room->directChatPartnerId() &&
               room->stateEvent(QStringLiteral("m.bridge"), QStringLiteral("telegram"));
    }));
    closePage();
    openPage(directId);
    EXPECT_TRUE(page->canSend());
    EXPECT_EQ(page->writeRefusal(), QString()) << "the bridge carries the messages on";
}

} // namespace
} // namespace zv::testing
