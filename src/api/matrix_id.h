#pragma once

#include "api/matrix_permalink.h"

#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace zv {

// Sigil, then localpart and server name joined by ":". Room and event ids may be opaque.
// Blanks and control characters are in no identifier.
bool isValidMatrixId(const QString &id);

// The text after the sigil, split at its first ":" (one element when there is none).
QStringList splitMatrixId(const QString &id);
std::optional<QString> matrixIdLocalpart(const QString &id);
std::optional<QString> matrixIdServer(const QString &id);

// A link taken apart into the identifiers along its path and the query after them.
struct IdentifierUri {
    QStringList pathSegments;
    QUrlQuery query;
};

// Reads a "matrix:" URI, a permalink of the service at `permalinkHost` or a bare
// identifier path such as #alias:server/$event?via=server.
std::optional<IdentifierUri>
parseIdentifierUri(const QString &link, const QString &permalinkHost = matrixPermalinkHost());

struct MatrixLinkTarget {
    QString primaryIdentifier;

    bool operator==(const MatrixLinkTarget &) const = default;
};

std::optional<MatrixLinkTarget>
parseMatrixLink(const QString &link, const QString &permalinkHost = matrixPermalinkHost());

} // namespace zv
