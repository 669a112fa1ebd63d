#pragma once

#include <QCache>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <qcorotask.h>

#include <optional>

class QJSEngine;

namespace zv {

// What highlight.js made of one piece of code.
struct HighlightedCode {
    enum class Outcome { highlighted, unknownLanguage, failed };
    Outcome outcome = Outcome::failed;
    // highlight.js's HTML: spans whose classes name the kinds of tokens.
    QString html;

    bool operator==(const HighlightedCode &) const = default;
};

// Longer code is drawn without colours.
inline constexpr int maxHighlightedCharacters = 65536;

// The highlight.js that the app carries (Debian's libjs-highlight.js, built in).
inline const QString bundledHighlightScript = QStringLiteral(":/highlight/highlight.min.js");

// Highlights code with highlight.js in a script engine of its own, which runs on a thread of
// its own: the UI thread never waits for it. The engine loads the script once and serves
// every later call; results are kept for a while, so a message drawn again finds its code
// highlighted at once.
class CodeHighlighter : public QObject {
    Q_OBJECT

public:
    explicit CodeHighlighter(QString scriptPath = bundledHighlightScript,
                             QObject *parent = nullptr);
    ~CodeHighlighter() override;

    // The highlighter of the process, over the bundled script; it goes with the application.
    static CodeHighlighter &shared();

    // The code highlighted as the language (a highlight.js name or alias).
    QCoro::Task<HighlightedCode> highlight(QString language, QString code);
    // What an earlier highlight of the same code made, while it is kept.
    std::optional<HighlightedCode> cached(const QString &language, const QString &code) const;
    // Starts highlighting the code unless it is kept or under way (or too long);
    // `highlighted` follows.
    void request(const QString &language, const QString &code);

    static QString keyOf(const QString &language, const QString &code);

signals:
    // The result for the key (keyOf) is kept now.
    void highlighted(const QString &key);

private:
    class Engine;

    QCoro::Task<void> highlightAndKeep(QString language, QString code);

    QString scriptPath_;
    // One thread that never expires, so the engine made on it stays bound to it.
    QThreadPool pool_;
    std::unique_ptr<Engine> engine_;
    QCache<QString, HighlightedCode> results_;
    QSet<QString> pending_;
};

} // namespace zv
