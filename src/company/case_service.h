#pragma once

#include <QObject>

namespace zv {

class Client;
struct Event;

// The company's case handling of one account: a ring alert of the developers room starts the
// case ringing. Present only for a client it was created for (a child of that client); this
// base handles nothing, so it is the seam the case handling plugs into.
class CaseService : public QObject {
    Q_OBJECT

public:
    explicit CaseService(Client &client);

    // The client's case service, or none.
    static CaseService *of(const Client &client);

    // A new developer ring alert of the client.
    virtual void onEvent(const Event &event);
};

} // namespace zv
