#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

// Makes its item from a component while `active` holds, as Loader does, for the views' bound
// components (pragma ComponentBehavior: Bound): Qt 6.4's Loader gives its item a context of
// its own, which a bound component refuses, so this one creates the item in the component's
// own context. Like Loader it incubates as part of an incubation it runs inside (a list's
// delegate is complete with its loaded parts). Like Loader it gives an item with no size yet
// the loader's size before the item's bindings run, and keeps it at the loader's size after;
// the loader takes the item's implicit size.
// Instead of a component it can be given a view file (`source`, relative to the view that
// names it), compiled only when the loader is first active, so a view not shown costs
// nothing; `properties` are the item's initial properties (its required ones too) and are
// written to the item again whenever they change.
class BoundLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
    // What the item is made for: a new key while active makes a new item, so nothing of the
    // old one's state is left (the pages of one account in another's).
    Q_PROPERTY(QVariant key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit BoundLoader(QQuickItem *parent = nullptr);
    ~BoundLoader() override;

    QQmlComponent *sourceComponent() const { return component_; }
    void setSourceComponent(QQmlComponent *component);
    QUrl source() const { return source_; }
    void setSource(const QUrl &source);
    QVariantMap properties() const { return properties_; }
    void setProperties(const QVariantMap &properties);
    bool active() const { return active_; }
    void setActive(bool active);
    QQuickItem *item() const { return item_; }
    QVariant key() const { return key_; }
    void setKey(const QVariant &key);

signals:
    void sourceComponentChanged();
    void sourceChanged();
    void propertiesChanged();
    void activeChanged();
    void itemChanged();
    void keyChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    class Incubator;

    void load();
    void clear();
    void takeIn(QQuickItem &item);
    void onIncubated();
    void followImplicitSize();
    QQmlComponent *componentToLoad();

    QPointer<QQmlComponent> component_;
    QUrl source_;
    QVariantMap properties_;
    // The component compiled from `source`, once the loader was active with it.
    QQmlComponent *sourceMade_ = nullptr;
    bool active_ = true;
    QVariant key_;
    QPointer<QQuickItem> item_;
    std::unique_ptr<Incubator> incubator_;
    // Whether the item took the loader's width and height, and so follows them.
    bool itemFollowsWidth_ = false;
    bool itemFollowsHeight_ = false;
};

} // namespace zv
