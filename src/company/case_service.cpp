#include "company/case_service.h"

#include "client/client.h"

namespace zv {

CaseService::CaseService(Client &client)
    : QObject(&client) {}

CaseService *CaseService::of(const Client &client) {
    return client.findChild<CaseService *>(QString(), Qt::FindDirectChildrenOnly);
}

void CaseService::onEvent(const Event &) {}

} // namespace zv
