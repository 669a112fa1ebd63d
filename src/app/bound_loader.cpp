#include "app/bound_loader.h"

#include "api/logger.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace zv {

// Puts the item into the loader before its bindings run, so they see their parent and size.
class BoundLoader::Incubator : public QQmlIncubator {
public:
    explicit Incubator(BoundLoader &loader)
        : QQmlIncubator(AsynchronousIfNested)
        , loader_(loader) {}

protected:
    void setInitialState(QObject *object) override {
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            loader_.takeIn(*item);
        }
        object->setParent(&loader_);
    }
    void statusChanged(Status status) override {
        if (status == Ready || status == Error) {
            loader_.onIncubated();
        }
    }

private:
    BoundLoader &loader_;
};

BoundLoader::BoundLoader(QQuickItem *parent)
    : QQuickItem(parent) {}

BoundLoader::~BoundLoader() {
    clear();
}

void BoundLoader::setSourceComponent(QQmlComponent *component) {
    if (component == component_) {
        return;
    }
    component_ = component;
    emit sourceComponentChanged();
    load();
}

void BoundLoader::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    emit activeChanged();
    load();
}

void BoundLoader::setKey(const QVariant &key) {
    if (key == key_) {
        return;
    }
    key_ = key;
    emit keyChanged();
    if (active_) {
        load();
    }
}

void BoundLoader::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

void BoundLoader::clear() {
    incubator_.reset();
    if (item_) {
        QQuickItem *item = item_;
        item_ = nullptr;
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
        emit itemChanged();
    }
    setImplicitSize(0, 0);
}

void BoundLoader::load() {
    if (!isComponentComplete()) {
        return;
    }
    clear();
    if (!active_ || !component_) {
        return;
    }
    QQmlContext *context = component_->creationContext();
    if (!context) {
        context = qmlContext(this);
    }
    incubator_ = std::make_unique<Incubator>(*this);
    component_->create(*incubator_, context);
}

void BoundLoader::takeIn(QQuickItem &item) {
    // As Loader does: an item that fills the loader is laid out at its size from the start,
    // rather than first at none and then again (its parts would change what they show twice).
    if (widthValid() && qFuzzyIsNull(item.width())) {
        item.setWidth(width());
    }
    if (heightValid() && qFuzzyIsNull(item.height())) {
        item.setHeight(height());
    }
    item.setParentItem(this);
}

void BoundLoader::onIncubated() {
    if (!incubator_) {
        return;
    }
    // The incubator stays until the next load: it is the caller here.
    if (incubator_->isError()) {
        for (const QQmlError &error : incubator_->errors()) {
            Logger::instance().error(QStringLiteral("A view could not make its part"),
                                     error.toString());
        }
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(incubator_->object());
    if (!item) {
        if (QObject *object = incubator_->object()) {
            object->deleteLater();
        }
        return;
    }
    item_ = item;
    connect(item, &QQuickItem::implicitWidthChanged, this, &BoundLoader::followImplicitSize);
    connect(item, &QQuickItem::implicitHeightChanged, this, &BoundLoader::followImplicitSize);
    followImplicitSize();
    emit itemChanged();
}

void BoundLoader::followImplicitSize() {
    if (item_) {
        setImplicitSize(item_->implicitWidth(), item_->implicitHeight());
    }
}

} // namespace zv
