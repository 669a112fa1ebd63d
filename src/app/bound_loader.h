#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zv {

// Makes its item from a component while `active` holds, as Loader does, for the views' bound
// components (pragma ComponentBehavior: Bound): Qt 6.4's Loader gives its item a context of
// its own, which a bound component refuses, so this one creates the item in the component's
// own context. Like Loader it incubates as part of an incubation it runs inside (a list's
// delegate is complete with its loaded parts). Like Loader it gives an item with no size yet
// the loader's size before the item's bindings run; the loader takes the item's implicit size.
class BoundLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent *sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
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
    bool active() const { return active_; }
    void setActive(bool active);
    QQuickItem *item() const { return item_; }
    QVariant key() const { return key_; }
    void setKey(const QVariant &key);

signals:
    void sourceComponentChanged();
    void activeChanged();
    void itemChanged();
    void keyChanged();

protected:
    void componentComplete() override;

private:
    class Incubator;

    void load();
    void clear();
    void takeIn(QQuickItem &item);
    void onIncubated();
    void followImplicitSize();

    QPointer<QQmlComponent> component_;
    bool active_ = true;
    QVariant key_;
    QPointer<QQuickItem> item_;
    std::unique_ptr<Incubator> incubator_;
};

} // namespace zv
