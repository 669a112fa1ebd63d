#pragma once

#include "support/test_inputs.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace zv::testing {

// The folder of the specification's example data, with a trailing slash. The examples are
// kept beside the repository, not in it: a test reading them starts with
// ZV_REQUIRE_TEST_INPUT(missingSpecFixtures()).
QString specDataDir();

// Empty when the examples are there; otherwise a line naming the folder that is missing.
QString missingSpecFixtures();

// Readers of the Matrix specification's own example data. Examples there point
// at shared parts with {"$ref": "relative/path"}; the referenced file is merged
// in, with the referring object's own keys taking precedence. Failures throw
// std::runtime_error naming the file.

// A JSON (or JSON-shaped YAML) file, its references resolved.
QJsonValue loadSpecJson(const QString &path);

// The examples of an OpenAPI YAML file: every block written as embedded JSON
// after "value:" or "example:", in file order, references resolved against the
// YAML file's folder.
QList<QJsonValue> specYamlExamples(const QString &path);

} // namespace zv::testing
