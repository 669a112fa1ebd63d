#pragma once

#include "api/http_client.h"
#include "api/json_text.h"
#include "api/matrix_api_base.h"
#include "api/matrix_exception.h"
#include "api/on_thread_pool.h"

#include <qcorotask.h>

namespace zv {

// Answers from this size on are decoded on the thread pool: the JSON of a large account's
// sync or key backup is megabytes, and reading it twice (text, then the typed result) would
// hold the UI thread for a noticeable time.
constexpr qsizetype answerReadOnPoolFrom = 64 * 1024;

// The endpoint's result from its answer: status 200 only (anything else goes through
// throwMatrixErrorResponse), strict UTF-8 JSON, read on the pool when the body is large.
template <typename Result>
QCoro::Task<Result> readEndpointAnswer(Endpoint<Result> endpoint, HttpResponse response,
                                       qsizetype readOnPoolFrom = answerReadOnPoolFrom) {
    if (response.statusCode != 200) {
        throwMatrixErrorResponse(response.body, response.statusCode);
    }
    auto read = [extract = endpoint.result, body = response.body] {
        return extract(requireJsonObject(decodeJson(decodeUtf8Strict(body))));
    };
    if (response.body.size() < readOnPoolFrom) {
        co_return read();
    }
    co_return co_await onThreadPool(std::move(read));
}

} // namespace zv
