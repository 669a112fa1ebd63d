#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Holds one object made by its create function, once per key: rebuilds of the view around it
// keep the object, another key (once its parts have settled) disposes it and makes a new one, and
// the object is disposed when the builder goes. Disposing calls the object's dispose() when it has
// one and deletes it.
class CreateOnceBuilder : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Called without arguments; returns the object (or null, which makes nothing).
    Q_PROPERTY(QJSValue create READ create WRITE setCreate NOTIFY createChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QObject *object READ object NOTIFY objectChanged)
    // Whether an object may be made; false keeps none (for example while the view has no app).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // How many objects the builder has made.
    Q_PROPERTY(int createdCount READ createdCount NOTIFY objectChanged)

public:
    explicit CreateOnceBuilder(QObject *parent = nullptr);
    ~CreateOnceBuilder() override;

    QJSValue create() const { return create_; }
    void setCreate(const QJSValue &create);
    QString key() const { return key_; }
    void setKey(const QString &key);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    QObject *object() const { return object_; }
    int createdCount() const { return createdCount_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void createChanged();
    void keyChanged();
    void enabledChanged();
    void objectChanged();

private:
    // Makes the object when none is held for the current key.
    void ensure();
    void release();
    void rekey();

    QJSValue create_;
    QString key_;
    QString madeFor_;
    QPointer<QObject> object_;
    bool enabled_ = true;
    bool complete_ = false;
    bool creating_ = false;
    bool rekeyPending_ = false;
    int createdCount_ = 0;
};

} // namespace zv
