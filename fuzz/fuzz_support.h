#pragma once

#include "api/http_client.h"
#include "api/logger.h"

#include <QByteArray>
#include <QCoreApplication>
#include <qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace zv::fuzz {

// The input as the bytes an answer or an event body brings.
inline QByteArray inputBytes(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The application object every Qt part the targets reach expects, made once, with the
// log kept to itself: a target logs every rejected input, and the console would drown
// the fuzzer's own lines.
inline void startApplication(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    Logger::instance().console = nullptr;
    Logger::instance().level = LogLevel::wtf;
}

// An HTTP transport that answers every request at once with the one answer it holds:
// the fuzzer's input goes through the same reading as a server's answer.
class AnswerHttpClient : public HttpClient {
public:
    HttpResponse answer;
    QCoro::Task<HttpResponse> send(HttpRequest) override { co_return answer; }
};

// A transport for code that must not reach a server: every request fails at once.
class OfflineHttpClient : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        throw HttpException(QStringLiteral("No network in the fuzzer"), request.url);
        co_return HttpResponse{};
    }
};

// Runs the task to its end on the application's event loop; the failures an input may
// cause (zv::Exception and the other std::exceptions of bad input) end it quietly.
template <typename Task>
void runToEnd(Task &&task) {
    auto guarded = [](Task task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &) {
        }
    };
    QCoro::waitFor(guarded(std::forward<Task>(task)));
}

} // namespace zv::fuzz
