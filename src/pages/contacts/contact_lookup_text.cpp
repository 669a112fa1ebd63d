#include "pages/contacts/contact_lookup_text.h"

#include "app/exception_to_user_text.h"
#include "company/contacts/contact_lookup.h"
#include "company/signin/company_auth_api.h"

namespace zv {

QString contactLookupErrorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ContactLookupError &e) {
        return e.kind() == ContactLookupErrorKind::invalidInput
                   ? qtTrId("contactLookupEnterValidUsername")
                   : qtTrId("contactLookupUsernameNotValid");
    } catch (const SignInServiceError &e) {
        if (e.kind() == SignInServiceErrorKind::rateLimited) {
            return qtTrId("contactLookupTryAgainInSeconds").arg(e.retryAfter().value_or(3600));
        }
        return qtTrId("signInCannotConnect");
    } catch (...) {
    }
    return exceptionToUserText(error);
}

} // namespace zv
