#include "support/test_inputs.h"

#include <QtGlobal>

namespace zv::testing {

bool missingTestInputFails() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace zv::testing
