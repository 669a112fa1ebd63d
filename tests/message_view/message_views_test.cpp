/*
 * Builds the QML message views and checks what they draw: texts, colours, sizes, visibility and
 * logged warnings. The plain tests hand a tile record straight to one component. The fixture tests
 * put events on a fake homeserver, sync, open a timeline, attach it to a MessageDisplay and give
 * that display with an event id to MessageDelegate.qml. Pictures, rendered text and echoes arrive
 * through the event loop, so a test waits with processEventsUntil before it reads them. Items are
 * then found by object name or by walking the tree of child items.
 */
#include "app/app_settings_builder.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "client/client.h"
#include "message_view/media_tile_records.h"
#include "message_view/message_display.h"
#include "message_view/mxc_media.h"
#include "room/matrix_file.h"
#include "room/room.h"
#include "room/send_event_options.h"
#include "room/signed_in_room_fixture.h"
#include "room/timeline.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::alice;
using testing::await;
using testing::bob;
using testing::processEventsUntil;

// Where capture puts its messages. It is a global because a Qt message handler is a bare function
// pointer that carries no data of its own. It points at a local list of the delegate test, so it
// has to be null again before that list goes away.
QStringList *captured = nullptr;

// While installed, this replaces Qt's own handler, so a message that does not pass the filter is
// dropped without being printed.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // The context's category pointer may be null. Such a message can still be matched by its text.
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    // A QML problem can be logged under a category that begins with qml or js, or under some other
    // category with the address of the .qml file in the text. One of the three signs is enough.
    const bool fromQml = category.startsWith(QLatin1String("qml")) ||
                         category.startsWith(QLatin1String("js")) ||
                         text.contains(QLatin1String(".qml"));
    // The values of QtMsgType are not in order of severity, as QtInfoMsg comes after QtFatalMsg,
    // so debug and info are excluded by name and not with a single comparison.
    if (captured && type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        captured->append(text);
    }
}

// Ends in a slash because file names are appended to it directly.
const QString viewsDir = QStringLiteral("qrc:/qt/qml/ZaviVari/qml/message_view/");

// Adds nothing to the fixture; it gives the tests their suite name. The homeserver, roomId,
// client, room and initAndSync used below are inherited.
class MessageViewsTest : public testing::SignedInRoomFixture {};

// Every kind of timeline item builds its delegate without a QML warning, in both styles.
TEST(ImageTileErrorViewTest, APictureThatCannotBeDecodedShowsTheBrokenImageIcon) {
    // Deleted with its contents at the end of the test. It is declared before the engine and the
    // tiles, so it outlives whatever reads the file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and has a picture's extension, so the load gets past opening it and fails in
    // the decoding, which is the case wanted here.
    file.write("no picture at all");
    // Closing flushes the buffered bytes to disk before the tile opens the same path.
    file.close();
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The URL names no real file. It serves as the base address of the inline source and as the
    // name in error messages.
    component.setData("import QtQuick\nimport ZaviVari\nImageMessageTile { availableWidth: 400 }\n",
                      QUrl(QStringLiteral("qrc:/image_tile_error_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The icon is as high as the picture, at most 64.
    for (const auto &[height, iconSize] : {std::pair{40, 40}, std::pair{100, 64}}) {
        SCOPED_TRACE(height);
        MessageImageTile image;
        image.source = QUrl::fromLocalFile(bad).toString();
        image.width = 200;
        image.height = height;
        // The record is set as an initial property, so the bindings see it when they are first
        // evaluated and not an empty record. The caller owns the created object, and a failed
        // creation gives null.
        std::unique_ptr<QObject> tile(
            component.createWithInitialProperties({{"image", QVariant::fromValue(image)}}));
        ASSERT_TRUE(tile) << component.errorString().toStdString();
        auto *errorView = tile->findChild<QQuickItem *>(QStringLiteral("image_error_view"));
        ASSERT_TRUE(errorView);
        // The error view exists from the start and is hidden; what tells of the failure is that it
        // becomes visible. The load ends some time later, so the test gives it up to 5000 ms.
        ASSERT_TRUE(testing::processEventsUntil([&] { return errorView->isVisible(); }, 5000));
        auto *icon = tile->findChild<QQuickItem *>(QStringLiteral("image_error_icon"));
        ASSERT_TRUE(icon);
        // One height lies on each side of the limit: 40 is under 64 and is used as it is, 100 is
        // over it and gives 64.
        EXPECT_EQ(icon->property("size").toInt(), iconSize);
    }
}

// A picture that had to be loaded fades in over its placeholder; one the app holds in memory
// is shown at once.
// The item of the name in the tree of drawn items under `root`.
QQuickItem *drawnItem(QQuickItem *root, const QString &name) {
    // Accepts null so that a failed qobject_cast of the root turns into a missing item, which the
    // caller's assertion on the result then reports.
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    // Goes through the visual children, depth first, and returns the first match. Items made by a
    // Repeater have a visual parent but need not be QObject descendants of the root, and findChild
    // would miss those.
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = drawnItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The audio tile's play button is the text colour at alpha 64 and its bars not yet played at
// alpha 128; the file tile's download icon sits on the text colour at alpha 32, its upload
// spinner on nothing.
TEST(MediaTileColoursTest, TilesTintTheTextColourAsTheyShould) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    // The three channels differ from each other, so a swapped channel or a grey from elsewhere
    // shows up in the comparison.
    const QColor text(20, 40, 60);
    // Reads the property by name and does not check for null, so an item has to be asserted before
    // it is passed in.
    const auto colourOf = [](QQuickItem *item) { return item->property("color").value<QColor>(); };

    QQmlComponent audioComponent(&engine);
    audioComponent.setData(
        "import QtQuick\nimport ZaviVari\nAudioMessageTile { eventId: \"$a\" }\n",
        QUrl(QStringLiteral("qrc:/audio_tile_colours_test.qml")));
    ASSERT_TRUE(audioComponent.isReady()) << audioComponent.errorString().toStdString();
    MessageAudioTile audio;
    audio.durationText = QStringLiteral("00:04");
    audio.waveform = QList<int>(40, 512);
    std::unique_ptr<QObject> audioTile(audioComponent.createWithInitialProperties(
        {{"audio", QVariant::fromValue(audio)}, {"textColor", text}}));
    ASSERT_TRUE(audioTile) << audioComponent.errorString().toStdString();
    auto *audioRoot = qobject_cast<QQuickItem *>(audioTile.get());
    // Both lookups start from the same root and are asserted together below; if either name is
    // gone, the colours are not read.
    QQuickItem *circle = drawnItem(audioRoot, QStringLiteral("audio_play_circle"));
    QQuickItem *bar = drawnItem(audioRoot, QStringLiteral("audio_bar_0"));
    ASSERT_TRUE(circle && bar);
    // rgb() leaves the alpha out, as it reports every colour as opaque. The tint is therefore
    // compared in two steps, first the channels and then the alpha.
    EXPECT_EQ(colourOf(circle).rgb(), text.rgb());
    // On the scale of 0 to 255, 64 is about a quarter and 128, used for the bars, about half.
    EXPECT_EQ(colourOf(circle).alpha(), 64);
    EXPECT_EQ(colourOf(bar).rgb(), text.rgb());
    EXPECT_EQ(colourOf(bar).alpha(), 128) << "nothing played yet";

    QQmlComponent fileComponent(&engine);
    fileComponent.setData("import QtQuick\nimport ZaviVari\nFileMessageTile { eventId: \"$f\" }\n",
                          QUrl(QStringLiteral("qrc:/file_tile_colours_test.qml")));
    ASSERT_TRUE(fileComponent.isReady()) << fileComponent.errorString().toStdString();
    // The component is compiled once and a new tile is made for each state, so nothing carries
    // over from the sent tile to the one being sent.
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "sending" : "sent");
        MessageFileTile file;
        file.name = QStringLiteral("report.final.PDF");
        file.details = QStringLiteral("?MB | PDF");
        file.sending = sending;
        // Both flags change together here, so the states in which they differ are not covered by
        // this test.
        file.unsent = sending;
        std::unique_ptr<QObject> fileTile(fileComponent.createWithInitialProperties(
            {{"file", QVariant::fromValue(file)}, {"textColor", text}}));
        ASSERT_TRUE(fileTile) << fileComponent.errorString().toStdString();
        QQuickItem *icon = drawnItem(qobject_cast<QQuickItem *>(fileTile.get()),
                                     QStringLiteral("file_icon_circle"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(colourOf(icon).alpha(), sending ? 0 : 32);
        // At alpha 0 the channels have no visible effect, and a plain transparent colour would
        // have black ones, so they are compared only when the circle is drawn.
        if (!sending) {
            EXPECT_EQ(colourOf(icon).rgb(), text.rgb());
        }
    }
}

// A call message draws its telephone at 32 pixels, and its status line 3 pixels under the
// title.
TEST(CallTileViewTest, TheIconIs32AndTheLinesAre3Apart) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport ZaviVari\nCallEventTile { eventId: \"$c\" }\n",
                      QUrl(QStringLiteral("qrc:/call_tile_sizes_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The record is filled by hand, so neither a timeline nor a homeserver is needed and the title
    // and status do not depend on the language.
    MessageCallTile call;
    call.icon = QStringLiteral("call");
    call.title = QStringLiteral("Outgoing call");
    call.status = QStringLiteral("No answer");
    call.outgoing = true;
    call.unanswered = true;
    std::unique_ptr<QObject> tile(
        component.createWithInitialProperties({{"call", QVariant::fromValue(call)}}));
    ASSERT_TRUE(tile) << component.errorString().toStdString();
    auto *root = qobject_cast<QQuickItem *>(tile.get());
    QQuickItem *icon = drawnItem(root, QStringLiteral("call_icon"));
    QQuickItem *lines = drawnItem(root, QStringLiteral("call_lines"));
    ASSERT_TRUE(icon && lines);
    // The property is read by name from a QML type. Should it be renamed, property() gives an
    // invalid variant, which converts to 0, and the comparison fails.
    EXPECT_EQ(icon->property("size").toInt(), 32);
    // The distance is taken from the spacing of the item that holds both lines, not measured
    // between their positions.
    EXPECT_EQ(lines->property("spacing").toReal(), 3);
}

// Relies on the order of its two halves: the first tile has to load the picture from disk, and the
// second finds it in memory because the first has loaded it.
TEST(ImageTileFadeTest, AFreshPictureFadesInAndOneInMemoryShowsAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path is new for each run, so no earlier test can have brought this picture into memory
    // under the same address.
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport ZaviVari\nImageMessageTile { availableWidth: 400 }\n",
                      QUrl(QStringLiteral("qrc:/image_tile_fade_test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    MessageImageTile image;
    image.source = QUrl::fromLocalFile(path).toString();
    image.width = 40;
    image.height = 30;
    // Looks the frame up for each tile, as both tiles have one of the same name.
    const auto frameOf = [](QObject *tile) {
        return tile->findChild<QQuickItem *>(QStringLiteral("mxc_image_frame"));
    };

    std::unique_ptr<QObject> fresh(
        component.createWithInitialProperties({{"image", QVariant::fromValue(image)}}));
    ASSERT_TRUE(fresh) << component.errorString().toStdString();
    // `fresh` stays in scope to the end of the test, so its picture is still in use while the
    // second tile is built.
    QQuickItem *freshFrame = frameOf(fresh.get());
    ASSERT_TRUE(freshFrame);
    // No events have been processed since the tile was created, so the load cannot have been
    // reported yet.
    EXPECT_EQ(freshFrame->opacity(), 0) << "nothing of the picture before it is there";
    // The wait covers both the load and the whole fade, which ends at exactly 1.
    ASSERT_TRUE(processEventsUntil([&] { return freshFrame->opacity() == 1; }, 5000));
    // An opacity of 1 is reached with or without a fade, so the property is what shows which of
    // the two happened.
    EXPECT_TRUE(freshFrame->property("fadesIn").toBool());

    // The same picture again, as a tile scrolled back into view: no fade.
    std::unique_ptr<QObject> again(
        component.createWithInitialProperties({{"image", QVariant::fromValue(image)}}));
    ASSERT_TRUE(again);
    QQuickItem *againFrame = frameOf(again.get());
    ASSERT_TRUE(againFrame);
    // Read before the event loop runs again: a tile that loaded the picture anew, or had just
    // begun to fade, would still be below 1.
    EXPECT_EQ(againFrame->opacity(), 1) << "shown at once";
    EXPECT_FALSE(againFrame->property("fadesIn").toBool());
}

TEST_F(MessageViewsTest, DelegatesOfEveryKindBuildWithoutWarnings) {
    // Holds the event ids in the order they are sent. The loop below uses that order to give each
    // delegate its neighbours, and one index of it to pick the row with the fold toggle.
    QStringList ids;
    // Sends the event and returns a copy of its id, so the ids that are kept stay valid while the
    // list grows.
    auto add = [&](const QString &sender, const QString &type, const QJsonObject &content) {
        ids.append(homeserver.appendEvent(roomId, sender, type, content));
        return ids.last();
    };
    const QString text = add(bob, "m.room.message", {{"msgtype", "m.text"}, {"body", "hello"}});
    // One formatted body with many of the elements that need handling of their own: a link to a
    // user, an outside link, code, a task list, a table, a spoiler, details and an inline picture.
    // A warning from any of them makes the test fail.
    add(alice, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "formatted"},
         {"format", "org.matrix.custom.html"},
         {"formatted_body",
          "<p><b>b</b> <a href=\"https://matrix.to/#/@bob:localhost\">Bob</a> "
          "<a href=\"https://example.com\">site</a> <code>x</code></p><pre><code>y</code></pre>"
          "<ul><li class=\"task-list-item\"><input type=\"checkbox\"> t</li></ul>"
          "<table><tr><th>h</th></tr><tr><td>c</td></tr></table>"
          "<span data-mx-spoiler>s</span><details><summary>more</summary>inner</details>"
          "<img src=\"mxc://localhost/inline\" width=\"40\">"}});
    add(bob, "m.room.message", {{"msgtype", "m.emote"}, {"body", "waves"}});
    add(bob, "m.room.message", {{"msgtype", "m.notice"}, {"body", "notice https://example.org"}});
    const QString image = add(bob, "m.room.message",
                              {{"msgtype", "m.image"},
                               {"body", "cat.png"},
                               {"url", "mxc://localhost/cat"},
                               {"info", QJsonObject{{"w", 800}, {"h", 600}}}});
    // The size is zero by zero, so there is no aspect ratio to lay the tile out with. The body
    // differs from the filename, which makes it a caption.
    const QString image2 = add(bob, "m.room.message",
                               {{"msgtype", "m.image"},
                                {"body", "a caption"},
                                {"filename", "dog.png"},
                                {"url", "mxc://localhost/dog"},
                                {"info", QJsonObject{{"w", 0}, {"h", 0}}}});
    add(bob, "m.sticker",
        {{"body", "sticker"},
         {"url", "mxc://localhost/st"},
         {"info", QJsonObject{{"w", 512}, {"h", 512}}}});
    // Answers an event of this room, so the quote has something to show. The next message answers
    // an id that was not sent here, and its delegate has to build without the quoted message.
    add(alice, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "> <@bob:localhost> hello\n\nanswer"},
         {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", text}}}}}});
    add(alice, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "lost"},
         {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", "$gone"}}}}}});
    // Both reactions belong to the first message. One key is an emoji and the other an mxc
    // address, which has to be drawn as a picture.
    add(alice, "m.reaction",
        {{"m.relates_to",
          QJsonObject{{"rel_type", "m.annotation"}, {"event_id", text}, {"key", "👍"}}}});
    add(bob, "m.reaction",
        {{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                      {"event_id", text},
                                      {"key", "mxc://localhost/emote"}}}});
    // The invite and the hangup share the call id "c", which is what ties them to the same call.
    add(bob, "m.call.invite", {{"call_id", "c"}, {"version", "1"}});
    add(bob, "m.call.hangup", {{"call_id", "c"}, {"version", "1"}});
    add(bob, "m.room.topic", {{"topic", "new topic"}});
    add(bob, "m.room.message", {{"msgtype", "m.bad.encrypted"}, {"body", "?"}});
    // Has neither an address nor a size nor a type, so the tile has to be built from the name
    // alone.
    add(bob, "m.room.message", {{"msgtype", "m.file"}, {"body", "report.pdf"}});
    add(bob, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "passed on"},
         {"com.zavivari.forward", QJsonObject{{"user_id", alice}, {"name", "Alice"}}}});
    add(bob, "m.room.message",
        {{"msgtype", "m.location"}, {"body", "Office"}, {"geo_uri", "geo:13.7563,100.5018;u=5"}});
    // An event type the client has no special knowledge of. It is also the last one sent, and the
    // wait after the sync looks for its id.
    add(bob, "com.example.unknown", {{"body", "?"}});

    // Every picture the views ask for, as the homeserver's media repository serves it.
    int mediaRequests = 0;
    // The media routes below capture this and the counter by reference and answer with them later,
    // while the views are being built, so both belong to the whole test and not to a smaller
    // block.
    QByteArray png;
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The buffer writes straight into `png`. The block ends its use before the bytes are
        // served.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // A view may ask for a thumbnail or for the full file, so both are answered. The server and
    // media id are placeholders in the path, and the same blue picture stands for each address
    // used above.
    for (const char *kind : {"thumbnail", "download"}) {
        homeserver.routeAuthed("GET",
                               QStringLiteral("/_matrix/client/v1/media/%1/{server}/{mediaId}")
                                   .arg(QLatin1String(kind)),
                               [&](const testing::RecordedRequest &, const testing::FakeSession &) {
                                   ++mediaRequests;
                                   return testing::ScriptedResponse::raw(png, "image/png");
                               });
    }

    // Comes after all the events have been added, so the sync and the timeline have them to
    // deliver.
    initAndSync();
    // 60 is well above the 19 events sent, so the first of them is not cut off.
    auto timeline = await(room->openTimeline(60));
    ASSERT_TRUE(timeline);
    // The chunk lists the newest event first, so once the last id sent is at its head the timeline
    // has caught up.
    ASSERT_TRUE(processEventsUntil([&] {
        return !timeline->chunk.events.isEmpty() &&
               timeline->chunk.events.first().eventId == ids.last();
    }));
    // Declared outside the engine's block, so it outlives the delegates, which hold it through a
    // plain QObject pointer.
    MessageDisplay display;
    display.setTimeline(timeline);

    QStringList messages;
    captured = &messages;
    // Installed before the engine is created and removed after it is destroyed, so warnings from
    // loading the components and from tearing them down count as well.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        // The engine has a block of its own so that it is destroyed while the handler is still in
        // place.
        QQmlEngine engine;
        prepareQmlEngine(engine);
        // A second way for errors to reach the same list. An error that arrives both ways is
        // listed twice, which does no harm as the list has to be empty.
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors) {
                messages.append(error.toString());
            }
        });
        // Done before any delegate is made, so the providers are there when the first picture is
        // asked for.
        installMessageImageProviders(engine, [this] { return client.get(); });
        // The language belongs to a shared instance and could be left over from another test, so
        // it is set here explicitly.
        L10n::instance().setLanguage(Language::english);
        QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("MessageDelegate.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The views draw in the theme of these settings.
        bool dark = false;
        AppSettingsBuilder settings(nullptr);
        // The callback reads `dark` by reference, so the loop below switches the theme by
        // assigning that variable.
        settings.setSystemPrefersDark([&] { return dark; });
        Theme::of(engine)->setSettings(&settings);
        int bubbles = 0;
        for (const bool darkTheme : {false, true}) {
            dark = darkTheme;
            for (const qreal width : {1000.0, 600.0}) {
                settings.setWindowWidth(width);
                // Confirms that the theme has followed the variable before any view is built;
                // otherwise both rounds could run in the same theme unnoticed.
                ASSERT_EQ(Theme::of(engine)->dark(), dark);
                for (qsizetype i = 0; i < ids.size(); ++i) {
                    SCOPED_TRACE(ids[i].toStdString());
                    // Empty for all events but the second picture, whose album lists both
                    // pictures. The first picture is thus also built as a tile of its own.
                    QVariantList album;
                    if (ids[i] == image2) {
                        album = QVariantList{QVariantMap{{"event_id", image}},
                                             QVariantMap{{"event_id", image2}}};
                    }
                    // The first event has no older neighbour and the last no newer one; they get a
                    // null string instead of an index out of range. With the limit at 840, the
                    // width 1000 gives the wide layout and 600 the narrow one. Index 13 is the
                    // topic change, so the fold toggle is tried on that row.
                    std::unique_ptr<QObject> view(component.createWithInitialProperties(
                        {{"display", QVariant::fromValue<QObject *>(&display)},
                         {"eventId", ids[i]},
                         {"body", "row text"},
                         {"foldToggle", i == 13},
                         {"albumEvents", album},
                         {"olderEventId", i > 0 ? ids[i - 1] : QString()},
                         {"newerEventId", i + 1 < ids.size() ? ids[i + 1] : QString()},
                         {"wide", width > 840},
                         {"width", width}}));
                    ASSERT_TRUE(view) << component.errorString().toStdString();
                    // The condition is always false, so this simply runs the event loop for 20 ms.
                    // Picture requests and delayed bindings get time to run and to log their
                    // warnings while the view still exists.
                    processEventsUntil([] { return false; }, 20);
                    // Asks the delegate for the record it shows. Only bubbles have to take up
                    // height here; for the other kinds it is enough that they build.
                    if (view->property("shown").value<MessageItem>().kind ==
                        MessageItemKind::Bubble) {
                        ++bubbles;
                        EXPECT_GT(qobject_cast<QQuickItem *>(view.get())->height(), 0);
                    }
                }
            }
        }
        // Two themes times two widths make 4 rounds, and in each 14 of the 19 events are shown as
        // bubbles, 56 in all. An event added above that is shown as a bubble raises the 14.
        EXPECT_EQ(bubbles, 4 * 14);
        // Shows that the pictures were really asked for; without this, the views could skip them
        // and the test would still pass.
        EXPECT_GT(mediaRequests, 0);
        // The views that the delegate does not reach through a bubble build on their own.
        for (const QString &file : QDir(QStringLiteral(ZV_SOURCE_DIR "/src/qml/message_view"))
                                       .entryList({QStringLiteral("*.qml")}, QDir::Files)) {
            SCOPED_TRACE(file.toStdString());
            // The names come from the source directory and the views from the compiled resources,
            // so a file that was not added to the QML module fails here. Nothing is set on the
            // view, so each one has to be able to build with its default values.
            QQmlComponent alone(&engine, QUrl(viewsDir + file));
            std::unique_ptr<QObject> view(alone.create());
            EXPECT_TRUE(view) << alone.errorString().toStdString();
            // One round of the event loop, so queued work of the view runs before it is deleted at
            // the end of the pass.
            QCoreApplication::processEvents();
        }
    }
    // The handler goes first and the pointer after it, so capture has its list for as long as it
    // can be called.
    qInstallMessageHandler(previous);
    captured = nullptr;
    // Joins the messages so that a failure prints all of them and not only that there were some.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The texts drawn in a view's tree that the user sees.
QList<QQuickItem *> shownTexts(QQuickItem *item) {
    // The list has a text before the texts inside it, and siblings in the order of their parent's
    // children. The test that compares whole lists depends on this order.
    QList<QQuickItem *> texts;
    // isVisible() takes the parents into account, so nothing below a hidden item can be visible
    // and the branch is skipped. Opacity is not looked at: a text that is fully transparent still
    // counts.
    if (!item->isVisible()) {
        return texts;
    }
    // The C++ classes behind Text and TextEdit are private to Qt Quick, so they are matched by
    // class name. inherits() follows the base classes, so types written in QML on top of them
    // match too.
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) {
        texts.append(item);
    }
    for (QQuickItem *child : item->childItems()) {
        texts.append(shownTexts(child));
    }
    return texts;
}

// A message text has the icon in front of it and the "show more" toggle under it only when
// it is given them; the text moves to the right of the icon, and the toggle follows the
// expanded state.
TEST(FormattedMessageViewTest, ShowsItsIconAndToggleOnlyWhenGivenThem) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("FormattedMessageView.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const Theme &theme = *Theme::of(engine);
    // The inputs of one pass and the texts expected beside the message.
    struct Case {
        const char *what;
        QString icon;
        bool collapsible;
        bool expanded;
        // The glyphs and words shown besides the message itself.
        QStringList extras;
    };
    // Icons are drawn as texts, so shownTexts finds them among the words. The expected glyph is
    // asked from the theme by name, so a change of its mapping does not break the test. In the
    // lists the toggle's glyph comes before its label.
    const Case cases[] = {
        {"a plain text", {}, false, false, {}},
        {"a call notice", QStringLiteral("call"), false, false, {theme.icon("call")}},
        {"a long text, folded",
         {},
         true,
         false,
         {theme.icon("expand_more"), QStringLiteral("Show more")}},
        {"a long text, unfolded",
         {},
         true,
         true,
         {theme.icon("expand_less"), QStringLiteral("Show less")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The text is a single line and far below the 4 lines allowed, yet the toggle is expected
        // for the collapsible cases: the view goes by the flag it is given, not by the length of
        // the text.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"richText", QStringLiteral("Bob started a call")},
             {"plain", true},
             {"icon", c.icon},
             {"collapsible", c.collapsible},
             {"maxLines", 4},
             {"expanded", c.expanded},
             {"showMoreText", QStringLiteral("Show more")},
             {"showLessText", QStringLiteral("Show less")}}));
        auto *view = qobject_cast<QQuickItem *>(object.get());
        ASSERT_TRUE(view) << component.errorString().toStdString();
        QQuickItem *message = nullptr;
        QStringList extras;
        QQuickItem *icon = nullptr;
        // Sorts the visible texts: the message itself is kept for the geometry, and the rest have
        // to equal the expected list, in order.
        for (QQuickItem *text : shownTexts(view)) {
            const QString shown = text->property("text").toString();
            if (shown == QStringLiteral("Bob started a call")) {
                message = text;
            } else {
                extras.append(shown);
                if (shown == theme.icon(c.icon)) {
                    icon = text;
                }
            }
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(extras, c.extras);
        // Both rectangles are mapped into the view's coordinates, as the icon and the text may
        // have different parents. The height check at the end uses the bottom of this one: with
        // the text ending at 30, a view up to 37 high counts as having no toggle, and a higher one
        // as having it.
        const QRectF messageRect = message->mapRectToItem(view, message->boundingRect());
        if (icon) {
            // The text begins at the right edge of the icon or further on, so the two do not
            // overlap.
            EXPECT_GE(messageRect.left(), icon->mapRectToItem(view, icon->boundingRect()).right());
        } else {
            // Without an icon no room is kept for one, and the text begins at the left margin of
            // 10.
            EXPECT_EQ(messageRect.left(), 10);
        }
        // The toggle takes room under the text; without one the view ends under the text.
        EXPECT_EQ(view->implicitHeight() > messageRect.bottom() + 6 + 1, c.collapsible);
    }
}

// A bubble draws the texts its record holds: the quote of the message it answers, where it
// was forwarded from, its reaction chip and its time badge.
TEST_F(MessageViewsTest, ABubbleDrawsTheTextsOfItsRecord) {
    // Sent first, because the answer refers to it by its event id.
    const QString hello = homeserver.sendTextMessage(roomId, bob, "hello");
    // The body starts with the quoted fallback that replies carry, while the reply relation names
    // the real event. The quote is expected to read just "hello", without the marks of the
    // fallback.
    const QString answer = homeserver.appendEvent(
        roomId, alice, "m.room.message",
        {{"msgtype", "m.text"},
         {"body", "> <@bob:localhost> hello\n\nanswer"},
         {"m.relates_to", QJsonObject{{"m.in_reply_to", QJsonObject{{"event_id", hello}}}}},
         {"com.zavivari.forward", QJsonObject{{"name", "Carol"}}}});
    homeserver.appendEvent(
        roomId, bob, "m.reaction",
        {{"m.relates_to",
          QJsonObject{{"rel_type", "m.annotation"}, {"event_id", answer}, {"key", "🎉"}}}});
    initAndSync();
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    MessageDisplay display;
    display.setTimeline(timeline);
    // Asks for the record again on each call, since the reaction may be added to it after the
    // message has appeared.
    auto itemOf = [&] { return display.item(answer, {}, {}, false, Qt::black, Qt::blue, 570); };
    // The reaction is the last event sent, so the wait is for it and not for the answer.
    ASSERT_TRUE(processEventsUntil([&] { return itemOf().reactions.size() == 1; }));
    const MessageItem item = itemOf();
    // The record is compared with the known values first, so that the comparison of the view with
    // the record below means something.
    EXPECT_EQ(item.reply.text, "hello");
    EXPECT_EQ(item.forwardedFrom.name, "Carol");

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("MessageDelegate.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)},
         {"eventId", answer},
         {"width", 1000}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QStringList shown;
    for (QQuickItem *text : shownTexts(view)) {
        shown.append(text->property("text").toString());
    }
    // The texts come from the record and not from constants, so the time and the sender's name
    // need not be known here. The view has to show exactly what the record says.
    for (const QString &expected : {item.reply.senderName, item.reply.text, item.forwardedFrom.name,
                                    item.reactions[0].label, item.badge.text}) {
        SCOPED_TRACE(expected.toStdString());
        EXPECT_TRUE(shown.contains(expected)) << shown.join(" | ").toStdString();
    }
}

// A captioned picture keeps its time and ticks at the end of the caption, not over the
// picture, and its caption's address is a link of the message.
TEST_F(MessageViewsTest, ACaptionedPictureShowsItsBadgeInItsCaption) {
    // The filename is given and differs from the body, which makes the body a caption. The second
    // event has the file's name as its body and so has none.
    const QString captioned =
        homeserver.appendEvent(roomId, alice, "m.room.message",
                               {{"msgtype", "m.image"},
                                {"body", "the board, also at https://example.com/board"},
                                {"filename", "board.png"},
                                {"url", "mxc://localhost/board"},
                                {"info", QJsonObject{{"w", 240}, {"h", 160}}}});
    const QString bare = homeserver.appendEvent(roomId, alice, "m.room.message",
                                                {{"msgtype", "m.image"},
                                                 {"body", "board.png"},
                                                 {"url", "mxc://localhost/board"},
                                                 {"info", QJsonObject{{"w", 240}, {"h", 160}}}});
    initAndSync();
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    MessageDisplay display;
    display.setTimeline(timeline);
    // Waits for the later of the two events, and for a badge text in particular, as the check
    // below searches the view for that text.
    ASSERT_TRUE(processEventsUntil([&] {
        return !display.item(bare, {}, {}, false, Qt::black, Qt::blue, 570).badge.text.isEmpty();
    }));
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("MessageDelegate.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    struct Case {
        const char *name;
        QString eventId;
        bool caption;
    };
    for (const Case &c : {Case{"captioned", captioned, true}, Case{"bare", bare, false}}) {
        SCOPED_TRACE(c.name);
        const MessageItem item = display.item(c.eventId, {}, {}, false, Qt::black, Qt::blue, 570);
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"display", QVariant::fromValue<QObject *>(&display)},
             {"eventId", c.eventId},
             {"width", 1000}}));
        auto *view = qobject_cast<QQuickItem *>(object.get());
        ASSERT_TRUE(view) << component.errorString().toStdString();
        // The caption item exists in both cases and is only hidden when there is no caption, so
        // finding it says nothing yet; its visibility does.
        auto *caption = view->findChild<QQuickItem *>(QStringLiteral("image_caption"));
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->isVisible(), c.caption);
        // The badge's text is drawn once: in the caption, or over the picture.
        QList<QQuickItem *> badges;
        for (QQuickItem *text : shownTexts(view)) {
            if (text->property("text").toString() == item.badge.text) {
                badges.append(text);
            }
        }
        // None would mean the time was lost, two that it is drawn over the picture and in the
        // caption at once.
        ASSERT_EQ(badges.size(), 1);
        bool inCaption = false;
        // Climbs from the badge to the root, whose parent is null. The badge may lie at any depth
        // inside the caption, so a look at its direct parent would not do.
        for (QQuickItem *at = badges[0]; at; at = at->parentItem()) {
            inCaption = inCaption || at == caption;
        }
        EXPECT_EQ(inCaption, c.caption);
        // The own message carries its delivery tick beside the time.
        EXPECT_FALSE(item.badge.icon.isEmpty());
    }
    // A tap on the caption's address opens it as the message's links do.
    QList<QString> opened;
    // Connected only after the views above are gone, so `opened` holds nothing but what the tap
    // below causes.
    QObject::connect(&display, &MessageDisplay::openLinkRequested,
                     [&](const QString &url, const QString &) { opened.append(url); });
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)},
         {"eventId", captioned},
         {"width", 1000}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(view);
    // The caption is drawn on the pool; its row is told as the timeline model tells it.
    QObject::connect(&display, &MessageDisplay::itemRendered, view, [view](const QString &) {
        // Stands in for the model, which tells a row that its text is ready by changing this
        // number. It is counted up and not set to a fixed value, because bindings are evaluated
        // again only when the value changes.
        view->setProperty("rendered", view->property("rendered").toInt() + 1);
    });
    QQuickItem *captionText = nullptr;
    // Until the caption is rendered there is no text with the link in it, so the visible texts are
    // gathered anew on each poll.
    ASSERT_TRUE(processEventsUntil([&] {
        for (QQuickItem *text : shownTexts(view->findChild<QQuickItem *>("image_caption"))) {
            if (text->property("text").toString().contains("zv:link/0")) {
                captionText = text;
            }
        }
        return captionText != nullptr;
    }));
    // The drawn text carries zv:link/0 in place of the address, and the display has to turn it
    // back into the one from the message. Emitting the signal by name does what a tap would do.
    // Sender and receiver share a thread, so `opened` is filled when the call returns.
    QMetaObject::invokeMethod(captionText, "linkActivated", Q_ARG(QString, "zv:link/0"));
    EXPECT_EQ(opened, QList<QString>{"https://example.com/board"});
}

// A captioned audio, file or video message shows its caption below the tile's row or picture,
// and a tap on the caption's address opens it as the message's links do; one without a caption
// shows none. A video's caption carries its time badge, as the picture no longer does. The
// caption under an audio or file row is text the user can select and copy.
TEST_F(MessageViewsTest, MediaCaptionsFollowBelowTheirTiles) {
    // One row for each media type. The last two members are the event ids, filled in once the
    // homeserver has given them, which is why the array is not const.
    struct Case {
        const char *msgtype;
        const char *filename;
        // The caption's view, and the part of the tile it must be below.
        const char *captionName;
        const char *aboveName;
        // Set for the video alone: its time moves into the caption, while the audio and file tiles
        // show theirs elsewhere.
        bool badgeInCaption;
        bool selectable;
        QString captioned;
        QString bare;
    };
    Case cases[] = {
        {"m.audio", "minutes.ogg", "audio_caption", "audio_play_button", false, true, {}, {}},
        {"m.file", "minutes.pdf", "file_caption", "file_name", false, true, {}, {}},
        {"m.video", "minutes.mp4", "video_caption", "video_tile_picture", true, false, {}, {}},
    };
    for (Case &c : cases) {
        // The same info goes to all three types, although an audio message has no use for a width
        // and height, nor a file for a duration.
        c.captioned = homeserver.appendEvent(
            roomId, bob, "m.room.message",
            {{"msgtype", c.msgtype},
             {"body", "the minutes, notes at https://example.com/notes"},
             {"filename", c.filename},
             {"url", "mxc://localhost/minutes"},
             {"info", QJsonObject{{"duration", 65000}, {"w", 320}, {"h", 240}}}});
        // The filename is present but equals the body, so it is no caption. The mere presence of a
        // filename must not make one.
        c.bare = homeserver.appendEvent(roomId, bob, "m.room.message",
                                        {{"msgtype", c.msgtype},
                                         {"body", c.filename},
                                         {"filename", c.filename},
                                         {"url", "mxc://localhost/minutes"}});
    }
    initAndSync();
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    MessageDisplay display;
    display.setTimeline(timeline);
    // The video without a caption is the last event sent, so once it has a badge the others have
    // arrived before it.
    ASSERT_TRUE(processEventsUntil([&] {
        return !display.item(cases[2].bare, {}, {}, false, Qt::black, Qt::blue, 570)
                    .badge.text.isEmpty();
    }));
    QList<QString> opened;
    QObject::connect(&display, &MessageDisplay::openLinkRequested,
                     [&](const QString &url, const QString &) { opened.append(url); });
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("MessageDelegate.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Gives the caller ownership of a new delegate; a failed creation gives null, which the caller
    // asserts.
    const auto delegateOf = [&](const QString &eventId) {
        return std::unique_ptr<QObject>(component.createWithInitialProperties(
            {{"display", QVariant::fromValue<QObject *>(&display)},
             {"eventId", eventId},
             {"width", 1000}}));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msgtype);
        std::unique_ptr<QObject> bareObject = delegateOf(c.bare);
        auto *bareView = qobject_cast<QQuickItem *>(bareObject.get());
        ASSERT_TRUE(bareView) << component.errorString().toStdString();
        auto *bareCaption = bareView->findChild<QQuickItem *>(QString::fromLatin1(c.captionName));
        ASSERT_TRUE(bareCaption);
        // The caption item is there but hidden when the body only repeats the filename.
        EXPECT_FALSE(bareCaption->isVisible());

        std::unique_ptr<QObject> object = delegateOf(c.captioned);
        auto *view = qobject_cast<QQuickItem *>(object.get());
        ASSERT_TRUE(view) << component.errorString().toStdString();
        // The view is the context of the connection, so Qt drops it when the delegate is deleted
        // at the end of the pass. Without it, the next pass would call the lambda with a pointer
        // to a deleted view.
        QObject::connect(&display, &MessageDisplay::itemRendered, view, [view](const QString &) {
            view->setProperty("rendered", view->property("rendered").toInt() + 1);
        });
        auto *caption = view->findChild<QQuickItem *>(QString::fromLatin1(c.captionName));
        auto *above = view->findChild<QQuickItem *>(QString::fromLatin1(c.aboveName));
        ASSERT_TRUE(caption);
        ASSERT_TRUE(above);
        QQuickItem *captionText = nullptr;
        // Waits for the link's placeholder, which is in the text only once the caption has been
        // rendered.
        ASSERT_TRUE(processEventsUntil([&] {
            for (QQuickItem *text : shownTexts(caption)) {
                if (text->property("text").toString().contains("zv:link/0")) {
                    captionText = text;
                }
            }
            return captionText != nullptr;
        }));
        EXPECT_TRUE(captionText->property("text").toString().contains("the minutes, notes at"));
        if (c.selectable) {
            // The two go together: the text can be selected with the mouse but not edited.
            EXPECT_TRUE(captionText->property("selectByMouse").toBool());
            EXPECT_TRUE(captionText->property("readOnly").toBool());
            // The selected text is what a copy would give. It must hold the real address as the
            // user reads it, not the zv:link/0 of the markup.
            QMetaObject::invokeMethod(captionText, "selectAll");
            EXPECT_TRUE(captionText->property("selectedText")
                            .toString()
                            .contains(QStringLiteral("the minutes, notes at https://example.com")))
                << captionText->property("selectedText").toString().toStdString();
        }
        // The lower edge of the part above, in the view's coordinates. A part that starts at 12
        // and is 40 high ends at 52, and the caption must then start at 52 or lower.
        const qreal aboveBottom = above->mapToItem(view, QPointF(0, above->height())).y();
        EXPECT_GE(caption->mapToItem(view, QPointF(0, 0)).y(), aboveBottom)
            << "the caption is below the tile";
        // The caption's y is relative to its parent, so it can be compared with the parent's
        // height without mapping.
        QQuickItem *tile = caption->parentItem();
        ASSERT_TRUE(tile);
        EXPECT_GE(tile->height(), caption->y() + caption->height()) << "the tile makes room for it";
        const QString badge =
            display.item(c.captioned, {}, {}, false, Qt::black, Qt::blue, 570).badge.text;
        // Looks for the time among the visible texts of the caption only; it must be found there
        // for the video and must be absent for the other two.
        bool badgeInCaption = false;
        for (QQuickItem *text : shownTexts(caption)) {
            badgeInCaption = badgeInCaption || text->property("text").toString() == badge;
        }
        EXPECT_EQ(badgeInCaption, c.badgeInCaption);
        // The connection is made once for all passes, so the list is emptied here to hold only the
        // tap of this one.
        opened.clear();
        QMetaObject::invokeMethod(captionText, "linkActivated", Q_ARG(QString, "zv:link/0"));
        EXPECT_EQ(opened, QList<QString>{"https://example.com/notes"});
    }
}

// The echo of a picture still being sent shows the sender's own copy, kept for the send, with
// the sending overlay and "Compressing…"; nothing is fetched from the homeserver for it, and the
// copy is no longer used once the picture has gone.
TEST_F(MessageViewsTest, APictureBeingSentShowsItsLocalCopy) {
    int mediaRequests = 0;
    for (const char *kind : {"thumbnail", "download"}) {
        // Answers with 404 and counts, so a request made by mistake shows in the count and cannot
        // deliver a picture that hides it.
        homeserver.routeAuthed("GET",
                               QStringLiteral("/_matrix/client/v1/media/%1/{server}/{mediaId}")
                                   .arg(QLatin1String(kind)),
                               [&](const testing::RecordedRequest &, const testing::FakeSession &) {
                                   ++mediaRequests;
                                   return testing::ScriptedResponse::json(QJsonObject{}, 404);
                               });
    }
    initAndSync();
    // Opened before the echo exists, so the echo has to come in as an update to a live timeline,
    // as it does during a send.
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    QByteArray png;
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    MatrixFile file = MatrixFile::create(png, QStringLiteral("red.png"));
    file.setDimensionsIfMissing(300, 200);
    // The transaction id also serves as the event id of the echo, which is how the test finds it
    // in the timeline and gives it to the delegate.
    const QString txid = QStringLiteral("local-red");
    SendFileOptions options;
    options.txid = txid;
    // The copy is stored under an address made from the transaction id, and awaited, so it is in
    // the cache before a tile asks for it.
    await(client->storeCachedFile(pendingFileCacheUri(txid), png));
    // The last argument differs between the two echoes of this test: with true the tile reports
    // that it is compressing, with false its compressing line stays hidden.
    await(room->applySyntheticSyncUpdate(room->fileEchoUpdate(file, options, txid, true)));
    ASSERT_TRUE(processEventsUntil([&] {
        for (const Event &event : timeline->chunk.events) {
            if (event.eventId == txid) {
                return true;
            }
        }
        return false;
    }));
    MessageDisplay display;
    display.setTimeline(timeline);
    const MessageItem item = display.item(txid, {}, {}, false, Qt::black, Qt::blue, 570);
    // The source is derived from the transaction id alone, so the tile can find the copy without
    // an address from the server.
    EXPECT_EQ(item.imageTile.localSource, pendingPictureSource(txid, false));
    EXPECT_TRUE(item.imageTile.sending);
    EXPECT_TRUE(item.imageTile.compressing);

    QQmlEngine engine;
    prepareQmlEngine(engine);
    installMessageImageProviders(engine, [this] { return client.get(); });
    L10n::instance().setLanguage(Language::english);
    QQmlComponent component(&engine, QUrl(viewsDir + QStringLiteral("MessageDelegate.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)},
         {"eventId", txid},
         {"width", 1000}}));
    auto *view = qobject_cast<QQuickItem *>(object.get());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    auto *preview = view->findChild<QQuickItem *>(QStringLiteral("pending_local_preview"));
    ASSERT_TRUE(preview);
    // QQuickImage's status: 1 is Ready.
    ASSERT_TRUE(processEventsUntil([&] { return preview->property("status").toInt() == 1; }));
    EXPECT_TRUE(preview->isVisible());
    // The stored picture is 300 wide, but the preview works with it at 256 and not at its full
    // size.
    EXPECT_EQ(preview->property("sourceSize").toSize().width(), 256);
    auto *compressing = view->findChild<QQuickItem *>(QStringLiteral("file_compressing"));
    ASSERT_TRUE(compressing);
    EXPECT_TRUE(compressing->isVisible());
    QStringList shown;
    for (QQuickItem *text : shownTexts(view)) {
        shown.append(text->property("text").toString());
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Compressing…"))) << shown.join(" | ").toStdString();
    auto *progress = view->findChild<QQuickItem *>(QStringLiteral("file_upload_progress"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    // Read after the preview has become ready, so the event loop has run and a request by the tile
    // would have had its chance to be counted.
    EXPECT_EQ(mediaRequests, 0);

    // A copy that is no longer kept leaves the tile's own picture.
    const QString goneTxid = QStringLiteral("local-gone");
    // Nothing is stored in the cache for this id. The record is that of a picture being sent, but
    // there is no copy behind its local source.
    SendFileOptions goneOptions;
    goneOptions.txid = goneTxid;
    await(room->applySyntheticSyncUpdate(room->fileEchoUpdate(file, goneOptions, goneTxid, false)));
    // A record for an id the timeline does not have yet would not be marked as sending, so the
    // flag shows that the echo has arrived.
    ASSERT_TRUE(processEventsUntil([&] {
        return display.item(goneTxid, {}, {}, false, Qt::black, Qt::blue, 570).imageTile.sending;
    }));
    std::unique_ptr<QObject> goneObject(component.createWithInitialProperties(
        {{"display", QVariant::fromValue<QObject *>(&display)},
         {"eventId", goneTxid},
         {"width", 1000}}));
    auto *goneView = qobject_cast<QQuickItem *>(goneObject.get());
    ASSERT_TRUE(goneView);
    auto *gonePreview = goneView->findChild<QQuickItem *>(QStringLiteral("pending_local_preview"));
    ASSERT_TRUE(gonePreview);
    // 3 is Error.
    ASSERT_TRUE(processEventsUntil([&] { return gonePreview->property("status").toInt() == 3; }));
    // The preview hides itself on an error and does not leave a broken picture over the tile.
    EXPECT_FALSE(gonePreview->isVisible());
    EXPECT_FALSE(
        goneView->findChild<QQuickItem *>(QStringLiteral("file_compressing"))->isVisible());
}

// A picture the server has is never drawn from a local copy.
TEST_F(MessageViewsTest, ASentPictureHasNoLocalCopy) {
    const QString sent = homeserver.appendEvent(roomId, alice, "m.room.message",
                                                {{"msgtype", "m.image"},
                                                 {"body", "board.png"},
                                                 {"url", "mxc://localhost/board"},
                                                 {"info", QJsonObject{{"w", 240}, {"h", 160}}}},
                                                std::nullopt);
    initAndSync();
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    MessageDisplay display;
    display.setTimeline(timeline);
    // Waits for a source first. A record that is not filled yet has an empty local source too, and
    // the check below would then pass without proving anything.
    ASSERT_TRUE(processEventsUntil([&] {
        return !display.item(sent, {}, {}, false, Qt::black, Qt::blue, 570)
                    .imageTile.source.isEmpty();
    }));
    EXPECT_EQ(display.item(sent, {}, {}, false, Qt::black, Qt::blue, 570).imageTile.localSource,
              QString());
}

} // namespace
} // namespace zv
