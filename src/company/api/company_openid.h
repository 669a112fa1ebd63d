#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace zv {

class Client;

// The company service address (the setting otpServiceUrl), asked each time it is used; the
// company profile's until the app sets where it reads the setting.
QString companyServiceUrl();
void setCompanyServiceUrlSource(std::function<QString()> source);

// The access token of a fresh OpenID token of the client's user (an empty request body),
// within the company requests' time limit. Fails when the client has no user id.
QCoro::Task<QString> freshCompanyOpenIdToken(Client &client);

} // namespace zv
