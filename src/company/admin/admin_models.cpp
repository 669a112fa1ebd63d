/*
 * Loads the devices of one employee from the company API and keeps them ready to show, with a
 * changed signal when loading starts and when its outcome is stored. After a sign-out,
 * removeDevices updates the list without another load, and afterEmployeeLogout ends the client's
 * own session if it was among those signed out.
 */
#include "company/admin/admin_models.h"

#include "client/client.h"
#include "company/api/company_api.h"

#include <algorithm>

namespace zv {

EmployeeDevicesView::EmployeeDevicesView(std::shared_ptr<CompanyApi> api, QString userId,
                                         bool loadingAllowed, QObject *parent)
    : QObject(parent)
    , api_(std::move(api))
    , userId_(std::move(userId))
    , loadingAllowed_(loadingAllowed) {}

// A load still on its way finds the view gone.
EmployeeDevicesView::~EmployeeDevicesView() {
    *alive_ = false;
}

QCoro::Task<void> EmployeeDevicesView::load() {
    if (loading_ || !loadingAllowed_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    const int request = ++request_;
    loading_ = true;
    emit changed();
    std::optional<QList<EmployeeDevice>> found;
    std::exception_ptr failure;
    try {
        found = co_await api->listEmployeeDevices(userId_);
    } catch (...) {
        failure = std::current_exception();
    }
    // The alive flag comes first: request_ is a member and may be read only while the view exists.
    if (!*alive || request != request_) {
        co_return;
    }
    if (found) {
        // Newest seen first; a device never seen counts as seen at the epoch.
        const auto seenMs = [](const EmployeeDevice &device) {
            return device.lastSeen ? device.lastSeen->toMSecsSinceEpoch() : qint64(0);
        };
        // Devices with equal times keep the server's order. Times of 2000, none and 5000 come out
        // as 5000, 2000, none.
        std::stable_sort(found->begin(), found->end(),
                         [&](const EmployeeDevice &a, const EmployeeDevice &b) {
                             return seenMs(a) > seenMs(b);
                         });
        devices_ = std::move(*found);
        loaded_ = true;
        error_ = nullptr;
    } else {
        // A failed load keeps the devices and loaded_ from before; only the error is new.
        error_ = failure;
    }
    loading_ = false;
    emit changed();
}

void EmployeeDevicesView::removeDevices(const std::optional<QStringList> &deviceIds) {
    // None and an empty list differ: none clears everything, an empty list removes nothing.
    if (!deviceIds) {
        devices_.clear();
    } else {
        devices_.removeIf(
            [&](const EmployeeDevice &device) { return deviceIds->contains(device.deviceId); });
    }
    emit changed();
}

QCoro::Task<bool> afterEmployeeLogout(Client &client, QString userId,
                                      std::optional<QStringList> deviceIds) {
    // A client without a device ID matches only a sign-out of all devices, not one that lists IDs.
    const bool own = client.userID() == userId &&
                     (!deviceIds || (client.deviceID() && deviceIds->contains(*client.deviceID())));
    if (!own) {
        co_return false;
    }
    co_await client.clearSession(SessionClearReason::logout);
    co_return true;
}

} // namespace zv
