// The body of a /sync answer read as the client reads a server's: UTF-8, JSON, then the
// sync records, through MatrixApi::sync and the same transport interface.

#include "api/format_exception.h"
#include "api/matrix_api.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto http = std::make_shared<fuzz::AnswerHttpClient>();
    http->answer.statusCode = 200;
    http->answer.body = fuzz::inputBytes(data, size);
    MatrixApi api(http, QUrl(QStringLiteral("https://matrix.example.org")),
                  QStringLiteral("token"));
    fuzz::runToEnd(api.sync(QStringLiteral("filter"), QStringLiteral("since")));
    // The same bytes as an error answer, which the reader turns into a MatrixException.
    http->answer.statusCode = 400;
    fuzz::runToEnd(api.sync());
    return 0;
}
