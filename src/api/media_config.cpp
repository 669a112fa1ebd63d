/*
 * Reads and writes the upload limit; an absent "m.upload.size" stays unset and is left out again
 * on writing.
 */
#include "api/media_config.h"

#include "api/json_fields.h"

namespace zv {

MediaConfig MediaConfig::fromJson(const QJsonObject &json) {
    return {optionalField<qint64>(json, QStringLiteral("m.upload.size"))};
}

QJsonObject MediaConfig::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("m.upload.size"), uploadSize);
    return json;
}

} // namespace zv
