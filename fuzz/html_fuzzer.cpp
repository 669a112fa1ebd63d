// A formatted body ("org.matrix.custom.html") from a sender: drawn by the message renderer,
// turned into plain text, and searched for the link that gets a preview.

#include "api/json_text.h"
#include "fuzz_support.h"
#include "message_view/formatted_message_renderer.h"
#include "message_view/link_detection.h"
#include "room/gumbo_tree.h"
#include "room/html_to_plain_text.h"

using namespace zv;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString html;
    try {
        html = decodeUtf8Strict(fuzz::inputBytes(data, size));
    } catch (const std::exception &) {
        // An event's text is always valid UTF-8: JSON carries nothing else.
        return -1;
    }
    FormattedMessageRenderer renderer;
    renderer.ownUserId = QStringLiteral("@alice:example.org");
    renderer.canSendMessages = true;
    renderer.shownSpoilers = {0};
    renderer.openDetails = {0, 1};
    renderer.badgeReserveWidth = 40;
    renderer.badgeReserveHeight = 14;
    renderer.memberOf = [](const QString &userId) {
        return RenderedPill{userId, QStringLiteral("Member"), std::nullopt};
    };
    const FormattedMessage message = renderer.render(html);
    for (const RenderedLink &link : message.links) {
        userIdOfLink(link.href);
    }
    message.collapsed(12);

    htmlToPlainText(html);

    const zv::GumboDocument document(html);
    firstWebLinkInHtml(document.root());
    findFirstWebLink(message.textContent, html, QStringLiteral("matrix.example.org"));
    isEmojiOnlyText(html, true);
    return 0;
}
