#include "api/network_access.h"
#include "app/company_qml_network_factory.h"
#include "company/http/company_http_overrides.h"
#include "company/http/company_network_access_manager.h"
#include "support/coro.h"
#include "support/foreign_server.h"
#include "support/scoped_network_access_manager_factory.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// A picture the app hands QML as a data address (a screen's thumbnail) reaches no server, so
// the company-only manager lets it load: refused, it left the tile blank.
TEST(CompanyQmlNetworkFactoryTest, APictureInADataAddressLoads) {
    const testing::ScopedNetworkAccessManagerFactory restorer;
    CompanyHttpOverrides::install(
        CompanyHostRule{CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}});
    QImage picture(32, 18, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    CompanyQmlNetworkFactory factory;
    QQmlEngine engine;
    engine.setNetworkAccessManagerFactory(&factory);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { asynchronous: true }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_NE(image, nullptr) << component.errorString().toStdString();
    const QString address =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    image->setProperty("source", address);
    // Image.Ready, or Image.Error
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const int status = image->property("status").toInt();
        return status == 1 || status == 3;
    }));
    EXPECT_EQ(image->property("status").toInt(), 1);
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(32, 18));
}

TEST(CompanyQmlNetworkFactoryTest, QmlLoadsNothingFromForeignServers) {
    testing::ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening()) << "needs the loopback address 127.0.0.2";
    const testing::ScopedNetworkAccessManagerFactory restorer;
    CompanyHttpOverrides::install(
        CompanyHostRule{CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}});
    CompanyQmlNetworkFactory factory;
    {
        QQmlEngine engine;
        engine.setNetworkAccessManagerFactory(&factory);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        ASSERT_NE(image, nullptr) << component.errorString().toStdString();
        image->setProperty("source", foreign.url("/photo.png"));

        // Image.Error
        EXPECT_TRUE(
            testing::processEventsUntil([&] { return image->property("status").toInt() == 3; }));
        EXPECT_NE(qobject_cast<CompanyNetworkAccessManager *>(engine.networkAccessManager()),
                  nullptr);
    }
    EXPECT_EQ(foreign.connectionCount(), 0);
}

} // namespace
} // namespace zv
