#pragma once

#include "api/clock.h"
#include "company/api/company_ext_api.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class MatrixApi;

// The company systems the account is linked to, for the Linked systems page. A failed
// load leaves the list as it was; the page decides what to show without one.
class LinkedSystemsModel : public QObject {
    Q_OBJECT

public:
    // The account outlives the model.
    LinkedSystemsModel(MatrixApi &account, QString userId, QString baseUrl,
                       std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);

    // None until a load succeeded.
    const std::optional<QList<LinkedAccount>> &accounts() const { return accounts_; }

    // Notifies the listeners in every case.
    QCoro::Task<void> load();

signals:
    void changed();

private:
    MatrixApi &account_;
    QString userId_;
    QString baseUrl_;
    std::shared_ptr<Clock> clock_;
    std::optional<QList<LinkedAccount>> accounts_;
};

} // namespace zv
