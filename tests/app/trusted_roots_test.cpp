#include "app/trusted_roots.h"

#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(TrustedRootsTest, AddsTheTwoIsrgRootsOnceBesidesTheSystemRoots) {
    const QList<QSslCertificate> roots = extraTrustedRoots();
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0].subjectInfo(QSslCertificate::CommonName), QStringList{"ISRG Root X1"});
    EXPECT_EQ(roots[0].expiryDate().date(), QDate(2035, 6, 4));
    EXPECT_EQ(roots[1].subjectInfo(QSslCertificate::CommonName), QStringList{"ISRG Root X2"});
    EXPECT_EQ(roots[1].expiryDate().date(), QDate(2040, 9, 17));

    const qsizetype before = QSslConfiguration::defaultConfiguration().caCertificates().size();
    addTrustedRoots();
    addTrustedRoots();
    const QList<QSslCertificate> trusted =
        QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QSslCertificate &root : roots) {
        EXPECT_EQ(trusted.count(root), 1);
    }
    // The system's roots stay; on a system that has them already nothing is added.
    EXPECT_GE(trusted.size(), before);
    EXPECT_LE(trusted.size(), before + 2);
}

} // namespace
} // namespace zv
