#include "app/create_once_builder.h"

#include "api/logger.h"

#include <QMetaMethod>

namespace zv {

CreateOnceBuilder::CreateOnceBuilder(QObject *parent)
    : QObject(parent) {}

CreateOnceBuilder::~CreateOnceBuilder() {
    release();
}

void CreateOnceBuilder::setCreate(const QJSValue &create) {
    if (create_.strictlyEquals(create)) {
        return;
    }
    create_ = create;
    emit createChanged();
    ensure();
}

void CreateOnceBuilder::setKey(const QString &key) {
    if (key_ == key) {
        return;
    }
    key_ = key;
    emit keyChanged();
    // A key made of several properties passes through mixed values while they change one by
    // one; the object follows the key once they have all settled.
    if (!complete_ || rekeyPending_) {
        return;
    }
    rekeyPending_ = true;
    QMetaObject::invokeMethod(this, &CreateOnceBuilder::rekey, Qt::QueuedConnection);
}

void CreateOnceBuilder::rekey() {
    rekeyPending_ = false;
    if (object_ && madeFor_ != key_) {
        release();
        emit objectChanged();
    }
    ensure();
}

void CreateOnceBuilder::setEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    emit enabledChanged();
    if (!enabled_ && object_) {
        release();
        emit objectChanged();
    }
    ensure();
}

void CreateOnceBuilder::componentComplete() {
    complete_ = true;
    ensure();
}

void CreateOnceBuilder::ensure() {
    if (!complete_ || !enabled_ || creating_ || object_ || !create_.isCallable()) {
        return;
    }
    // The create function may read properties that change the key on the way; it runs once.
    creating_ = true;
    const QJSValue made = create_.call();
    creating_ = false;
    if (made.isError()) {
        Logger::instance().warning(
            QStringLiteral("The view's object could not be made: %1").arg(made.toString()));
        return;
    }
    QObject *object = made.toQObject();
    if (!object) {
        return;
    }
    object_ = object;
    madeFor_ = key_;
    ++createdCount_;
    emit objectChanged();
}

void CreateOnceBuilder::release() {
    QPointer<QObject> object = object_;
    object_.clear();
    madeFor_.clear();
    if (!object) {
        return;
    }
    const QMetaObject *meta = object->metaObject();
    const int dispose = meta->indexOfMethod("dispose()");
    if (dispose >= 0) {
        meta->method(dispose).invoke(object.data(), Qt::DirectConnection);
    }
    if (object) {
        object->deleteLater();
    }
}

} // namespace zv
