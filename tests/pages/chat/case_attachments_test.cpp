#include "app/qml_views.h"
#include "pages/chat/case_attachments.h"
#include "support/language_scope.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace zv {
namespace {

PickedFile pathFile(const QString &path) {
    PickedFile file;
    file.path = path;
    file.name = path;
    return file;
}

TEST(CaseAttachments, NamesAndKindsComeFromThePathsLastPart) {
    struct Case {
        const char *path;
        const char *name;
        const char *kind;
        bool photoOrVideo;
    };
    const Case cases[] = {
        {"C:\\Users\\a\\photo.mov", "photo.mov", "video", true},
        {"/home/a/photo.mov", "photo.mov", "video", true},
        {"/home/a\\b/picture.png", "picture.png", "image", true},
        {"C:\\docs/report.pdf", "report.pdf", "application", false},
        {"/home/a/notes", "notes", "", false},
    };
    for (const Case &c : cases) {
        const CaseAttachment entry = caseAttachmentOf(QStringLiteral("1"), pathFile(c.path));
        EXPECT_EQ(entry.fileName, QLatin1String(c.name)) << c.path;
        EXPECT_EQ(entry.kind, QLatin1String(c.kind)) << c.path;
        EXPECT_EQ(entry.photoOrVideo(), c.photoOrVideo) << c.path;
    }
}

TEST(CaseAttachments, MediaFilesSendingAndRemoval) {
    int next = 0;
    CaseAttachments attachments([&] { return QString::number(++next); });
    attachments.add({pathFile(QStringLiteral("/a/photo.jpg"))});
    EXPECT_TRUE(attachments.singlePreview());
    attachments.add(
        {pathFile(QStringLiteral("/a/doc.pdf")), pathFile(QStringLiteral("C:\\a\\clip.mp4"))});
    ASSERT_EQ(attachments.count(), 3);
    EXPECT_FALSE(attachments.singlePreview());
    ASSERT_EQ(attachments.media().size(), 2);
    EXPECT_EQ(attachments.media()[1].fileName, QStringLiteral("clip.mp4"));
    EXPECT_EQ(attachments.media()[1].index, 2) << "its place in the whole list";
    ASSERT_EQ(attachments.files().size(), 1);
    EXPECT_EQ(attachments.files()[0].fileName, QStringLiteral("doc.pdf"));
    EXPECT_EQ(attachments.files()[0].index, 1);

    attachments.setSending(true);
    EXPECT_FALSE(attachments.removable());
    attachments.remove(QStringLiteral("2"));
    EXPECT_EQ(attachments.count(), 3) << "nothing is removed while the case is sent";
    attachments.markSent(QStringLiteral("1"));
    attachments.markFailed(QStringLiteral("3"));
    EXPECT_TRUE(attachments.all()[0].sent);
    EXPECT_TRUE(attachments.all()[2].failed);
    EXPECT_FALSE(attachments.all()[2].sent);
    {
        testing::LanguageScope english(Language::english);
        EXPECT_EQ(attachments.all()[2].chipLabel(), QStringLiteral("clip.mp4 · Failed to send"));
        EXPECT_EQ(attachments.all()[0].chipLabel(), QStringLiteral("photo.jpg"));
    }

    attachments.setSending(false);
    EXPECT_TRUE(attachments.removable());
    attachments.remove(QStringLiteral("2"));
    EXPECT_EQ(attachments.count(), 2);
}

TEST(CaseAttachments, DescriptionFlagAndPaste) {
    int next = 0;
    CaseAttachments attachments([&] { return QString::number(++next); });
    int flips = 0;
    QObject::connect(&attachments, &CaseAttachments::hasTextChanged, [&] { ++flips; });
    attachments.descriptionChanged(QStringLiteral("  "));
    EXPECT_FALSE(attachments.hasText());
    attachments.descriptionChanged(QStringLiteral("a"));
    attachments.descriptionChanged(QStringLiteral("ab"));
    EXPECT_TRUE(attachments.hasText());
    EXPECT_EQ(flips, 1) << "only a change of the flag is told";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("pasted.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});

    attachments.setSending(true);
    EXPECT_FALSE(attachments.pasteFrom(&data));
    EXPECT_EQ(attachments.count(), 0) << "no paste while the case is sent";
    attachments.setSending(false);
    EXPECT_TRUE(attachments.pasteFrom(&data));
    ASSERT_EQ(attachments.count(), 1);
    EXPECT_EQ(attachments.all()[0].fileName, QStringLiteral("pasted.txt"));
    EXPECT_EQ(attachments.all()[0].id, QStringLiteral("1"));
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    EXPECT_FALSE(attachments.pasteFrom(&text));
}

const char *const tilesView = R"(
import QtQuick
import ZaviVari

Item {
    id: root
    required property caseAttachment sent
    required property caseAttachment failed
    required property caseAttachment waiting
    required property bool removable
    CaseAttachmentTile { attachment: root.sent; removable: root.removable; width: 100; height: 100 }
    CaseAttachmentTile { attachment: root.failed; removable: root.removable; width: 100; height: 100 }
    CaseAttachmentTile { attachment: root.waiting; removable: root.removable; width: 100; height: 100 }
}
)";

// What each preview shows: the overlay of a sent or failed file, the name of one that is no
// picture, and the remove button, enabled only while the case is not being sent; its keys
// carry the attachment's index.
TEST(CaseAttachmentTileView, OverlaysNamesAndRemoveButtons) {
    testing::LanguageScope english(Language::english);
    CaseAttachment sent =
        caseAttachmentOf(QStringLiteral("a"), pathFile(QStringLiteral("/a/p.jpg")));
    sent.sent = true;
    sent.index = 0;
    CaseAttachment failed =
        caseAttachmentOf(QStringLiteral("b"), pathFile(QStringLiteral("C:\\Users\\a\\photo.mov")));
    failed.failed = true;
    failed.index = 1;
    CaseAttachment waiting =
        caseAttachmentOf(QStringLiteral("c"), pathFile(QStringLiteral("/home/a/photo.mov")));
    waiting.index = 2;
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "removable" : "while sending");
        QQmlEngine engine;
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(tilesView, QUrl(QStringLiteral("qrc:/case_attachment_tiles_test.qml")));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("sent"), QVariant::fromValue(sent)},
             {QStringLiteral("failed"), QVariant::fromValue(failed)},
             {QStringLiteral("waiting"), QVariant::fromValue(waiting)},
             {QStringLiteral("removable"), removable}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        struct Case {
            const char *id;
            bool overlay;
            const char *tip;
            const char *name;
        };
        const Case cases[] = {
            {"0", true, "", nullptr},
            {"1", true, "Failed to send", "photo.mov"},
            {"2", false, "", "photo.mov"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id);
            auto *tile = root->findChild<QQuickItem *>(QStringLiteral("case_attachment_") +
                                                       QLatin1String(c.id));
            ASSERT_TRUE(tile);
            auto *overlay =
                tile->findChild<QQuickItem *>(QStringLiteral("case_attachment_overlay"));
            ASSERT_TRUE(overlay);
            EXPECT_EQ(overlay->isVisible(), c.overlay);
            if (c.overlay) {
                EXPECT_EQ(overlay->property("failedTip").toString(), QLatin1String(c.tip));
            }
            if (c.name) {
                auto *name = tile->findChild<QQuickItem *>(QStringLiteral("case_attachment_name"));
                ASSERT_TRUE(name);
                EXPECT_TRUE(name->isVisible());
                EXPECT_EQ(name->property("text").toString(), QLatin1String(c.name));
            }
            auto *remove = tile->findChild<QQuickItem *>(QStringLiteral("case_attachment_remove_") +
                                                         QLatin1String(c.id));
            ASSERT_TRUE(remove);
            EXPECT_TRUE(remove->isVisible());
            EXPECT_EQ(remove->isEnabled(), removable);
        }
    }
}

} // namespace
} // namespace zv
