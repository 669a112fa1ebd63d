#pragma once

#include "company/api/company_ext_api.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// The company systems an account is linked to (it signs in to them by scanning their QR
// code), kept for the account's session: a child of its client, replaced by an empty one when
// the client signs in again as another user or with a new access token.
class LinkedSystemsData : public QObject {
    Q_OBJECT

public:
    // How the links are fetched; none: the company server's "ext/links" endpoint, asked with a
    // fresh OpenID token of the account.
    using Fetch = std::function<QCoro::Task<QList<LinkedAccount>>(std::shared_ptr<Client>)>;

    // The account's data, made (empty) when it has none for the client's session.
    static LinkedSystemsData *of(Client &client);
    // The account's data for the client's session, none before `of`.
    static LinkedSystemsData *existing(const Client &client);

    const QList<LinkedAccount> &links() const { return links_; }
    QStringList siteNames() const;
    bool loading() const { return loading_; }

    // Loads the links; while a load runs this joins it. A failed load keeps the links.
    void load(std::shared_ptr<Client> client);
    void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }

signals:
    void changed();

private:
    LinkedSystemsData(QString userId, QString accessToken, Client &client);
    static QCoro::Task<void> run(QPointer<LinkedSystemsData> self, std::shared_ptr<Client> client);
    bool belongsTo(const Client &client) const;

    QString userId_;
    QString accessToken_;
    QList<LinkedAccount> links_;
    Fetch fetch_;
    bool loading_ = false;
};

} // namespace zv
