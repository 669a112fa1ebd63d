#include "pages/chat_list/chat_list_item_actions.h"

#include "app/app_transition.h"
#include "pages/chat_list/chat_list_controller.h"

#include <algorithm>

namespace zv {

ChatListItemActions::ChatListItemActions(ChatListController &list, QString roomId, QObject *parent)
    : PageState(parent)
    , list_(&list)
    , roomId_(std::move(roomId)) {}

ChatListItemActions::~ChatListItemActions() {
    dispose();
}

const QVariantAnimation *ChatListItemActions::animation() const {
    return animation_.isSet() ? animation_->get() : nullptr;
}

void ChatListItemActions::onInit() {
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(int(closeDuration.count()));
    animation->setEasingCurve(transitionCurve(false));
    connect(animation.get(), &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpenness(value.toDouble()); });
    animation_.set(std::move(animation));
}

void ChatListItemActions::open() {
    if (disposed()) {
        return;
    }
    if (list_) {
        list_->setOpenItemActions(this);
    }
    animateTo(1);
}

void ChatListItemActions::close() {
    if (disposed()) {
        return;
    }
    animateTo(0);
}

void ChatListItemActions::drag(double openness) {
    if (disposed() || !animation_.isSet()) {
        return;
    }
    (*animation_)->stop();
    target_ = std::clamp(openness, 0.0, 1.0);
    if (target_ > 0 && list_) {
        list_->setOpenItemActions(this);
    }
    setOpenness(target_);
}

void ChatListItemActions::animateTo(double target) {
    init();
    QVariantAnimation &animation = **animation_;
    target_ = target;
    animation.stop();
    if (openness_ == target) {
        emit opennessChanged();
        return;
    }
    animation.setStartValue(openness_);
    animation.setEndValue(target);
    animation.start();
}

void ChatListItemActions::setOpenness(double openness) {
    if (openness_ != openness) {
        openness_ = openness;
        emit opennessChanged();
    }
}

void ChatListItemActions::release() {
    if (list_ && list_->openItemActions() == this) {
        list_->setOpenItemActions(nullptr);
    }
    if (animation_.isSet()) {
        (*animation_)->stop();
        animation_->reset();
    }
}

} // namespace zv
