#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace zv::testing {

// The Matrix specification's OpenAPI files as JSON values, for tests that take
// example answers from the schemas themselves. The reader knows the part of YAML
// those files use: block mappings and sequences, literal blocks, quoted and plain
// scalars, and flow (JSON-like) collections; not anchors and aliases. Failures throw
// std::runtime_error naming the file and line.
QJsonValue loadSpecYaml(const QString &path);

// The value at a path of keys (an index for a list) below `root`; throws when
// a step is missing.
QJsonValue specValueAt(const QJsonValue &root, const QStringList &path);

// The example of an OpenAPI schema node of the YAML file at `path`: the node's
// own "example" when it has one, otherwise the object made of its properties'
// examples (following "$ref" and "allOf"). Properties without any example are
// left out.
QJsonValue specSchemaExample(const QString &path, const QStringList &schemaPath);

// The first embedded example of the YAML file (see specYamlExamples) that is an
// object holding all the given keys; throws when there is none.
QJsonObject specExampleWithKeys(const QString &path, const QStringList &keys);

} // namespace zv::testing
