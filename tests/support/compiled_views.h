#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QUrl>

namespace zv::testing {

// The QML files an engine has compiled: each reaches the engine's interceptors once, when it is
// first loaded.
class CompiledViews : public QQmlAbstractUrlInterceptor {
public:
    explicit CompiledViews(QQmlEngine &engine)
        : engine_(engine) {
        engine_.addUrlInterceptor(this);
    }
    ~CompiledViews() override { engine_.removeUrlInterceptor(this); }
    CompiledViews(const CompiledViews &) = delete;
    CompiledViews &operator=(const CompiledViews &) = delete;

    QUrl intercept(const QUrl &url, DataType type) override {
        if (type == QmlFile) {
            files_.insert(url.fileName());
        }
        return url;
    }
    // Whether the file of this name (without its folder) was compiled.
    bool compiled(const QString &fileName) const { return files_.contains(fileName); }

private:
    QQmlEngine &engine_;
    QSet<QString> files_;
};

} // namespace zv::testing
