#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

namespace zv::testing {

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
