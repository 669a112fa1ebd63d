#include "api/http_client.h"

namespace zv {

namespace {
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> list)
    : list_(list) {}

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const {
    for (const auto &[key, value] : list_) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
    remove(name);
    list_.append({name, value});
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value) {
    list_.append({name, value});
}

void HttpHeaders::remove(QByteArrayView name) {
    list_.removeIf([name](const auto &entry) { return sameName(entry.first, name); });
}

void AbortTrigger::abort() {
    if (state_->aborted) {
        return;
    }
    state_->aborted = true;
    const auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (const auto &callback : callbacks) {
        callback();
    }
}

void AbortTrigger::onAbort(std::function<void()> callback) const {
    if (state_->aborted) {
        callback();
        return;
    }
    state_->callbacks.push_back(std::move(callback));
}

HttpException::HttpException(QString message, QUrl url)
    : Exception(std::move(message))
    , url_(std::move(url)) {}

QString HttpException::toString() const {
    if (url_.isEmpty()) {
        return message();
    }
    return message() + QStringLiteral(", uri = ") + url_.toString();
}

} // namespace zv
