// Composer text through the markdown conversion that makes the formatted body of a sent
// message, with emote packs and a mention resolver as the composer has them; the body
// that goes out is then drawn and turned into plain text as its receivers do.

#include "api/json_text.h"
#include "fuzz_support.h"
#include "message_view/formatted_message_renderer.h"
#include "room/html_to_plain_text.h"
#include "room/markdown_to_matrix_html.h"

using namespace zv;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) {
        return -1;
    }
    const bool convertLinebreaks = data[0] & 1;
    QString text;
    try {
        text = decodeUtf8Strict(fuzz::inputBytes(data + 1, size - 1));
    } catch (const std::exception &) {
        return -1;
    }
    const EmotePacksProvider packs = [] {
        return EmotePacks{
            {QStringLiteral("office"),
             {{QStringLiteral("coffee"), QStringLiteral("mxc://example.org/coffee")},
              {QStringLiteral("tea"), QStringLiteral("mxc://example.org/tea")}}},
            {QStringLiteral("party"),
             {{QStringLiteral("coffee"), QStringLiteral("mxc://example.org/party-coffee")}}}};
    };
    const MentionResolver mentions = [](const QString &mention) -> std::optional<QString> {
        if (mention.size() % 2 == 0) {
            return QStringLiteral("@someone:example.org");
        }
        return std::nullopt;
    };
    const QString html = markdownToMatrixHtml(text, convertLinebreaks, packs, mentions);
    convertLinebreaksToBr(text, QStringLiteral("pre"), !convertLinebreaks);

    FormattedMessageRenderer renderer;
    renderer.render(html);
    htmlToPlainText(html);
    return 0;
}
