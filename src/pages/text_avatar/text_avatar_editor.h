#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zv {

// What the text photo editor gives on Save: the text and colour to keep in the account data
// ("com.zavivari.text_avatar") and the photo to upload.
struct TextAvatarResult {
    QString text;
    QColor color;
    QByteArray png;
};

// The text photo dialog's state (TextAvatarEditor.qml): the field's text, held to four
// user-perceived characters, the chosen colour and the Save, which draws the photo off the
// UI thread.
class TextAvatarEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that asks for a text photo")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The text as the preview and Save take it.
    Q_PROPERTY(QString normalizedText READ normalizedText NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor contrastColor READ contrastColor NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The palette's colours, as QColor values, in order.
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)

public:
    TextAvatarEditorState(const QString &initialText, QColor color = {}, QObject *parent = nullptr);

    QString text() const { return text_; }
    QString normalizedText() const;
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QColor contrastColor() const;
    bool busy() const { return busy_; }
    bool canSave() const;
    static QVariantList palette();

    // An edit of the field: taken when it leaves at most four user-perceived characters,
    // else refused as a whole. Gives what the field holds afterwards.
    Q_INVOKABLE QString edit(const QString &proposed);
    // A swatch's view key and contrast colour.
    Q_INVOKABLE QString swatchKey(const QColor &color) const;
    Q_INVOKABLE QColor contrastOf(const QColor &color) const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // Save's photo; cancelled for Cancel or dismissal. The dialog closes on either.
    void saved(const zv::TextAvatarResult &result);
    void cancelled();

private:
    QString text_;
    QColor color_;
    bool busy_ = false;
    bool closed_ = false;
};

} // namespace zv
