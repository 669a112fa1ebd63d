#include "message_view/code_highlighter.h"

#include "api/async.h"
#include "api/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace zv {

namespace {
// Kept results, counted in characters of code and HTML.
constexpr int keptCharacters = 2 * 1024 * 1024;

// One library loads at a time, so the filter put back is the one found.
QMutex loadingMutex;
QLoggingCategory::CategoryFilter filterBeforeLoading = nullptr;

// Qt's script compiler notes on the minified library ("used before its declaration", some
// fifty lines) say nothing about the app; they are left out while it loads.
void withoutCompilerNotes(QLoggingCategory *category) {
    if (filterBeforeLoading) {
        filterBeforeLoading(category);
    }
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}
} // namespace

// The script engine with highlight.js loaded. Made, used and deleted on the pool's thread;
// only `interrupt` is called from another.
class CodeHighlighter::Engine {
public:
    explicit Engine(QString scriptPath)
        : scriptPath_(std::move(scriptPath)) {}

    HighlightedCode run(const QString &language, const QString &code) {
        if (!loaded_) {
            load();
        }
        if (!hljs_.isObject()) {
            return {HighlightedCode::Outcome::failed, {}};
        }
        const QJSValue known =
            hljs_.property(QStringLiteral("getLanguage")).callWithInstance(hljs_, {language});
        if (known.isError()) {
            Logger::instance().warning(QStringLiteral("highlight.js failed"), known.toString());
            return {HighlightedCode::Outcome::failed, {}};
        }
        if (known.isUndefined() || known.isNull()) {
            return {HighlightedCode::Outcome::unknownLanguage, {}};
        }
        const QJSValue result = hljs_.property(QStringLiteral("highlight"))
                                    .callWithInstance(hljs_, {language, code, true});
        const QJSValue value = result.property(QStringLiteral("value"));
        if (result.isError() || !value.isString()) {
            Logger::instance().warning(QStringLiteral("highlight.js failed"), result.toString());
            return {HighlightedCode::Outcome::failed, {}};
        }
        return {HighlightedCode::Outcome::highlighted, value.toString()};
    }

    void interrupt() {
        const QMutexLocker lock(&mutex_);
        if (engine_) {
            engine_->setInterrupted(true);
        }
    }

    void release() {
        hljs_ = QJSValue();
        const QMutexLocker lock(&mutex_);
        engine_.reset();
    }

private:
    void load() {
        loaded_ = true;
        QFile file(scriptPath_);
        if (!file.open(QIODevice::ReadOnly)) {
            Logger::instance().error(
                QStringLiteral("highlight.js could not be read"),
                QString(scriptPath_ + QStringLiteral(": ") + file.errorString()));
            return;
        }
        const QString script = QString::fromUtf8(file.readAll());
        {
            const QMutexLocker lock(&mutex_);
            engine_ = std::make_unique<QJSEngine>();
        }
        QJSValue global = engine_->globalObject();
        // The library puts itself on `self`; its console notes are of no use here.
        global.setProperty(QStringLiteral("self"), global);
        engine_->evaluate(QStringLiteral("var console = {log: function () {}, "
                                         "warn: function () {}, error: function () {}};"));
        QJSValue loadedScript;
        {
            const QMutexLocker loading(&loadingMutex);
            filterBeforeLoading = QLoggingCategory::installFilter(withoutCompilerNotes);
            loadedScript = engine_->evaluate(script, scriptPath_);
            QLoggingCategory::installFilter(filterBeforeLoading);
        }
        if (loadedScript.isError()) {
            Logger::instance().error(QStringLiteral("highlight.js could not be loaded"),
                                     loadedScript.toString());
            return;
        }
        hljs_ = global.property(QStringLiteral("hljs"));
    }

    const QString scriptPath_;
    bool loaded_ = false;
    QMutex mutex_;
    std::unique_ptr<QJSEngine> engine_;
    QJSValue hljs_;
};

CodeHighlighter::CodeHighlighter(QString scriptPath, QObject *parent)
    : QObject(parent)
    , scriptPath_(std::move(scriptPath))
    , engine_(std::make_unique<Engine>(scriptPath_))
    , results_(keptCharacters) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

CodeHighlighter::~CodeHighlighter() {
    // A highlight under way stops at once; the engine goes on its own thread.
    engine_->interrupt();
    Engine *engine = engine_.get();
    QFuture<void> released = QtConcurrent::run(&pool_, [engine] { engine->release(); });
    released.waitForFinished();
    pool_.waitForDone();
}

CodeHighlighter &CodeHighlighter::shared() {
    static QPointer<CodeHighlighter> instance;
    if (!instance) {
        instance = new CodeHighlighter(bundledHighlightScript, QCoreApplication::instance());
    }
    return *instance;
}

QString CodeHighlighter::keyOf(const QString &language, const QString &code) {
    return language + QLatin1Char('\n') + code;
}

QCoro::Task<HighlightedCode> CodeHighlighter::highlight(QString language, QString code) {
    Engine *engine = engine_.get();
    QFuture<HighlightedCode> future =
        QtConcurrent::run(&pool_, [engine, language = std::move(language), code = std::move(code)] {
            return engine->run(language, code);
        });
    co_return co_await future;
}

std::optional<HighlightedCode> CodeHighlighter::cached(const QString &language,
                                                       const QString &code) const {
    if (const HighlightedCode *kept = results_.object(keyOf(language, code))) {
        return *kept;
    }
    return std::nullopt;
}

void CodeHighlighter::request(const QString &language, const QString &code) {
    const QString key = keyOf(language, code);
    if (code.size() > maxHighlightedCharacters || pending_.contains(key) ||
        results_.contains(key)) {
        return;
    }
    pending_.insert(key);
    runDetached(highlightAndKeep(language, code));
}

QCoro::Task<void> CodeHighlighter::highlightAndKeep(QString language, QString code) {
    const QPointer<CodeHighlighter> self(this);
    const QString key = keyOf(language, code);
    const HighlightedCode result = co_await highlight(language, code);
    if (!self) {
        co_return;
    }
    pending_.remove(key);
    results_.insert(key, new HighlightedCode(result), int(key.size() + result.html.size()));
    emit highlighted(key);
}

} // namespace zv
