#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// Asks, right after a sign-in, for the name coworkers will see. Save sends the trimmed text
// through the save action; a failure keeps the dialog open with the connection error.
class DisplayNameDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The name dialog is opened after a sign-in")
    Q_PROPERTY(QString currentName READ currentName CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using SaveAction = std::function<QCoro::Task<void>(QString name)>;

    DisplayNameDialog(QString currentName, SaveAction save, QObject *parent = nullptr);

    QString currentName() const { return currentName_; }
    QString text() const { return text_; }
    void setText(const QString &text);
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }
    // Not while saving, and only for a name that is not empty and not the current one.
    bool canSave() const;
    QString errorText() const;
    bool isClosed() const { return closed_; }

    // The button and the field's done key.
    Q_INVOKABLE void save();
    QCoro::Task<void> saveName();

signals:
    void changed();
    void closed();

private:
    QString currentName_;
    QString text_;
    SaveAction save_;
    bool saving_ = false;
    bool failed_ = false;
    bool closed_ = false;
};

// Where the app shows the dialog; completes when it has closed.
class DisplayNameDialogHost {
public:
    virtual ~DisplayNameDialogHost() = default;
    virtual QCoro::Task<void> showDisplayNameDialog(DisplayNameDialog &dialog) = 0;
};

// After a sign-in: when the server still shows the user's localpart as the name, asks for
// the name and saves it as the profile's "displayname". A failing profile read passes on.
QCoro::Task<void> promptDisplayNameAfterSignIn(DisplayNameDialogHost &host,
                                               std::shared_ptr<Client> client, QString userId);

} // namespace zv
