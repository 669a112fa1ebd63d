// Text a sender controls read as Matrix identifiers, links to them, mxc URLs and the web
// and e-mail addresses of running text. Besides the sanitizers' checks, what each reader
// gives must stay inside the text and read back the same.

#include "api/json_text.h"
#include "api/matrix_id.h"
#include "fuzz_support.h"
#include "media/media_uris.h"
#include "message_view/formatted_message_renderer.h"
#include "message_view/link_detection.h"
#include "room/matrix_id_scanner.h"

#include <cstdio>
#include <cstdlib>

using namespace zv;

namespace {

// Prints the broken rule and aborts, so the fuzzer keeps the input as a crash. Unlike assert, it
// still works when NDEBUG is defined.
void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "identifiers: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QString text;
    try {
        text = decodeUtf8Strict(fuzz::inputBytes(data, size));
    } catch (const std::exception &) {
        // libFuzzer keeps an input that returns -1 out of its corpus, so mutation stays on text
        // that decodes.
        return -1;
    }

    if (isValidMatrixId(text)) {
        check(!splitMatrixId(text).isEmpty(), "a valid id splits into nothing");
    }
    // These readers get any text, valid id or not, and their results are dropped: only a crash or
    // a sanitizer report counts here.
    matrixIdLocalpart(text);
    matrixIdServer(text);
    parseIdentifierUri(text);
    parseIdentifierUri(text, QStringLiteral("matrix.to"));
    parseMatrixLink(text);
    userIdOfLink(text);

    // Compares the parsed parts, not the strings, so toString() may spell the URL differently from
    // the input as long as server and mediaId survive.
    if (const std::optional<MxcUri> mxc = MxcUri::parse(text)) {
        const std::optional<MxcUri> again = MxcUri::parse(mxc->toString());
        check(again && again->server == mxc->server && again->mediaId == mxc->mediaId,
              "an mxc URL does not read back as itself");
        const QUrl homeserver(QStringLiteral("https://matrix.example.org"));
        for (const bool authenticated : {false, true}) {
            mxcToDownloadUri(homeserver, *mxc, authenticated);
            mxcToThumbnailUri(homeserver, *mxc, {96, 96, ThumbnailMethod::crop, false},
                              authenticated);
            mediaCacheKey(*mxc, ThumbnailRequest{96, 96, ThumbnailMethod::scale, {}},
                          authenticated);
        }
    }

    // One past the last link's final character. After a link with start 4 and length 10 it is 14:
    // the next may start at 14, but 13 aborts. Starting at 0 also rules out a negative first
    // start.
    qsizetype end = 0;
    for (const DetectedLink &link : detectLinks(text)) {
        check(link.start >= end && link.length > 0 && link.start + link.length <= text.size(),
              "a detected link lies outside the text or overlaps the one before");
        end = link.start + link.length;
    }
    firstWebLinkInText(text);
    isEmojiOnlyText(text, false);

    const MatrixIdScanner scanner(text);
    // One scanner serves every offset, including those inside an id or between the halves of a
    // surrogate pair. Ends are exclusive, so an id that closes the text gives text.size(), while
    // an end equal to i would be an empty match and aborts.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const std::optional<qsizetype> idEnd = scanner.idEnd(i)) {
            check(*idEnd > i && *idEnd <= text.size(), "an id ends outside the text");
        }
        if (const std::optional<qsizetype> mentionEnd = scanner.mentionEnd(i)) {
            check(*mentionEnd > i && *mentionEnd <= text.size(), "a mention ends outside the text");
        }
    }
    return 0;
}
