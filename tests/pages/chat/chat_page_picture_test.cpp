/*
 * Follows a picture from the message list to the viewer and counts what it costs in downloads. The
 * message display emits an image source, the fixture notes it, and the test loads that source
 * through the image provider to check the size of the real pixels. Evicting the room's group from
 * the memory cache before loading forces the bytes to come from the file cache or the server, and
 * the request log tells which of them it was.
 */
#include "client/native_implementations.h"
#include "encryption/attachment_cipher.h"
#include "media/image_bytes_cache.h"
#include "media/image_computations.h"
#include "media/test_images.h"
#include "message_view/mxc_media.h"
#include "pages/chat/chat_page_test_fixture.h"
#include "pages/chat/send_file_dialog.h"

#include <QFile>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString roomId = QStringLiteral("!pictures:localhost");
const QString bob = QStringLiteral("@bob:localhost");

class ChatPagePictureTest : public ChatPageFixture {
protected:
    // Starts from the fixture's options and replaces only the computations: the built-in ones,
    // extended with image work and file encryption. The set is moved into the implementation, so
    // everything has to be added before that line.
    ClientOptions clientOptions() override {
        ClientOptions options = ChatPageFixture::clientOptions();
        NativeComputations computations = NativeComputations::builtIn();
        addImageComputations(computations);
        computations.encryptFile = encryptFileBlob;
        options.nativeImplementations =
            std::make_shared<NativeImplementationsInPlace>(std::move(computations));
        return options;
    }

    void SetUp() override {
        ChatPageFixture::SetUp();
        homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
        homeserver.createRoom(sync.ownUserId(), {bob}, QStringLiteral("Pictures"), roomId);
        ASSERT_NO_FATAL_FAILURE(settleServerRoom(roomId));
        openPage(roomId);
        // The page is the context of both connections, so they end with it. Both must exist before
        // a test acts, since a dialog or source announced earlier would go unnoticed.
        QObject::connect(page.get(), &ChatPageController::sendFileDialogOpened, page.get(),
                         [this](SendFileDialogController *d) { dialog = d; });
        QObject::connect(page->messageDisplay(), &MessageDisplay::pictureViewRequested, page.get(),
                         [this](const QString &source) { viewed.append(source); });
    }

    void TearDown() override {
        // Lets a running upload end while the client and server still exist; the base class only
        // then takes them down. No dialog, or one already deleted, counts as done.
        settle([&] { return !dialog || !dialog->sending(); });
        ChatPageFixture::TearDown();
    }

    // The synced event of the timeline with this message type, "" for none.
    QString syncedEventOf(const QString &sender) const {
        // The type is fixed to m.image. Asking for the synced status passes over a message that is
        // still being sent, so the id returned is one the server knows.
        for (const Event &event : page->timeline()->chunk.events) {
            if (event.sender == sender && event.status == EventStatus::synced &&
                event.messageType() == QStringLiteral("m.image")) {
                return event.eventId;
            }
        }
        return {};
    }

    int downloads() const {
        int count = 0;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            // Thumbnails count as well, so a preview fetched in place of the full picture would
            // show up in the tests too.
            count += request.path.contains(u"/download/") || request.path.contains(u"/thumbnail/")
                         ? 1
                         : 0;
        }
        return count;
    }

    // Loads a source as the Qt Quick engine would: it strips the provider's prefix, requests the
    // rest and runs the event loop until the response has finished. Without a texture it returns a
    // null image, whose size then fails the caller's comparison.
    QImage pictureOf(const QString &source) {
        EventImageProvider provider([this] { return client.get(); });
        const QString prefix = QStringLiteral("image://event/");
        EXPECT_TRUE(source.startsWith(prefix)) << source.toStdString();
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.mid(prefix.size()), {}));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished,
                         [&finished] { finished = true; });
        EXPECT_TRUE(processEventsUntil([&] { return finished; }));
        EXPECT_EQ(response->errorString(), QString());
        // The caller owns the factory it gets from a response, hence the unique_ptr.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return texture ? texture->image() : QImage();
    }

    // Turns null by itself when the controller is deleted, which is what lets TearDown ask whether
    // a dialog is left.
    QPointer<SendFileDialogController> dialog;
    QStringList viewed;
};

TEST_F(ChatPagePictureTest, APictureTheUserSentOpensInTheViewerWithoutADownload) {
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodedImage(gradientImage(1200, 900)));
    // Closed before the dialog gets the path, so that the buffered bytes are on disk when the file
    // is read.
    file.close();
    page->openSendFileDialog({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(dialog);
    dialog->send(QString());
    ASSERT_TRUE(settle([&] { return !syncedEventOf(sync.ownUserId()).isEmpty(); }));
    const QString eventId = syncedEventOf(sync.ownUserId());

    // The tile's thumbnail is no answer to the viewer: it wants the whole picture.
    ImageBytesCache::instance().evictGroup(roomId);
    homeserver.server().clearRequests();
    page->messageDisplay()->openPicture(eventId);
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(viewed[0], eventPictureSource(roomId, eventId, false));
    // With the memory cache emptied and no download allowed, the full 1200 by 900 pixels can only
    // come from what the upload left on disk.
    const QImage shown = pictureOf(viewed[0]);
    EXPECT_EQ(shown.size(), QSize(1200, 900));
    EXPECT_EQ(downloads(), 0) << "kept from the upload";
}

TEST_F(ChatPagePictureTest, SomeoneElsesPictureDownloadsOnceAndOnlyPicturesOpen) {
    const QByteArray png = encodedImage(gradientImage(300, 200));
    const QString uri = homeserver.addMedia(png);
    const QString picture =
        homeserver.appendEvent(roomId, bob, QStringLiteral("m.room.message"),
                               QJsonObject{{"msgtype", "m.image"},
                                           {"body", "p.png"},
                                           {"url", uri},
                                           {"info", QJsonObject{{"w", 300},
                                                                {"h", 200},
                                                                {"mimetype", "image/png"},
                                                                {"size", png.size()}}}});
    const QString text = homeserver.sendTextMessage(roomId, bob, QStringLiteral("hello"));
    ASSERT_TRUE(settle([&] { return !syncedEventOf(bob).isEmpty(); }));
    // Neither a text message nor an unknown id may request the viewer, so the list has to stay
    // empty after both.
    page->messageDisplay()->openPicture(text);
    page->messageDisplay()->openPicture(QStringLiteral("$unknown"));
    EXPECT_TRUE(viewed.isEmpty());

    // Requests made while the message arrived are dropped, so the count starts with the opening.
    homeserver.server().clearRequests();
    ImageBytesCache::instance().evictGroup(roomId);
    page->messageDisplay()->openPicture(picture);
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_EQ(pictureOf(viewed[0]).size(), QSize(300, 200));
    EXPECT_EQ(downloads(), 1);
    // Opened again after the chat's pictures left memory: from the file cache.
    ImageBytesCache::instance().evictGroup(roomId);
    EXPECT_EQ(pictureOf(viewed[0]).size(), QSize(300, 200));
    // Still one, counted since the log was cleared: the second load added no request.
    EXPECT_EQ(downloads(), 1);
}

} // namespace
} // namespace zv::testing
