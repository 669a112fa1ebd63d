#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace zv {

// The outcome of a task: its value, or its error with the stack trace (empty when unknown).
// Tasks without a value use std::monostate.
template <typename T>
class TaskResult {
public:
    static TaskResult ofValue(T value) {
        TaskResult result;
        result.value_ = std::move(value);
        return result;
    }
    static TaskResult ofError(std::exception_ptr error, QString stackTrace = {}) {
        TaskResult result;
        result.error_ = std::move(error);
        result.stackTrace_ = std::move(stackTrace);
        return result;
    }

    bool isError() const { return error_ != nullptr; }
    const std::optional<T> &value() const { return value_; }
    const std::exception_ptr &error() const { return error_; }
    const QString &stackTrace() const { return stackTrace_; }

private:
    TaskResult() = default;

    std::optional<T> value_;
    std::exception_ptr error_;
    QString stackTrace_;
};

} // namespace zv
