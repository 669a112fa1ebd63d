#include "app/bound_loader.h"

#include "api/logger.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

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

void BoundLoader::setSource(const QUrl &source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    if (sourceMade_) {
        // The item made from it goes with the next load, before its component.
        sourceMade_->deleteLater();
        sourceMade_ = nullptr;
    }
    emit sourceChanged();
    load();
}

void BoundLoader::setProperties(const QVariantMap &properties) {
    if (properties == properties_) {
        return;
    }
    properties_ = properties;
    emit propertiesChanged();
    if (item_) {
        for (auto it = properties_.cbegin(); it != properties_.cend(); ++it) {
            QQmlProperty::write(item_, it.key(), it.value());
        }
    }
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

void BoundLoader::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (!item_) {
        return;
    }
    // An item that binds its own size keeps its binding: writing over it would drop the
    // binding (dropped from here, the engine's guards of the binding were also left behind).
    if (itemFollowsWidth_ && newGeometry.width() != oldGeometry.width() &&
        !item_->bindableWidth().hasBinding()) {
        item_->setWidth(newGeometry.width());
    }
    if (itemFollowsHeight_ && newGeometry.height() != oldGeometry.height() &&
        !item_->bindableHeight().hasBinding()) {
        item_->setHeight(newGeometry.height());
    }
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
    if (!active_) {
        return;
    }
    QQmlComponent *component = componentToLoad();
    if (!component) {
        return;
    }
    QQmlContext *context = component->creationContext();
    if (!context) {
        context = qmlContext(this);
    }
    incubator_ = std::make_unique<Incubator>(*this);
    if (!properties_.isEmpty()) {
        incubator_->setInitialProperties(properties_);
    }
    component->create(*incubator_, context);
}

QQmlComponent *BoundLoader::componentToLoad() {
    if (component_ || source_.isEmpty()) {
        return component_;
    }
    if (!sourceMade_) {
        QQmlContext *context = qmlContext(this);
        QQmlEngine *engine = qmlEngine(this);
        if (!context || !engine) {
            return nullptr;
        }
        sourceMade_ = new QQmlComponent(engine, context->resolvedUrl(source_),
                                        QQmlComponent::PreferSynchronous, this);
    }
    if (sourceMade_->isError()) {
        for (const QQmlError &error : sourceMade_->errors()) {
            Logger::instance().error(QStringLiteral("A view could not make its part"),
                                     error.toString());
        }
        return nullptr;
    }
    return sourceMade_->isReady() ? sourceMade_ : nullptr;
}

void BoundLoader::takeIn(QQuickItem &item) {
    // As Loader does: an item that fills the loader is laid out at its size from the start,
    // rather than first at none and then again (its parts would change what they show twice).
    itemFollowsWidth_ = widthValid() && qFuzzyIsNull(item.width());
    itemFollowsHeight_ = heightValid() && qFuzzyIsNull(item.height());
    if (itemFollowsWidth_) {
        item.setWidth(width());
    }
    if (itemFollowsHeight_) {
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
