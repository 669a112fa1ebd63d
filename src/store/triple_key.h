#pragma once

#include <QString>

namespace zv {

// A store key of three parts; the first is a client, room or user name.
struct TripleKey {
    QString first;
    QString second;
    QString third;

    QString toKeyString() const;
};

} // namespace zv
