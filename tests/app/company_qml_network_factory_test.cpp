#include "api/network_access.h"
#include "app/company_qml_network_factory.h"
#include "company/http/company_http_overrides.h"
#include "company/http/company_network_access_manager.h"
#include "support/coro.h"
#include "support/foreign_server.h"
#include "support/scoped_network_access_manager_factory.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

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
