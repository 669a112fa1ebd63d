#include "message_view/url_preview_cache.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(UrlPreviewResponseTest, ComparesThePictureAndItsSizeOnly) {
    const auto read = [](const char *json) {
        return UrlPreviewResponse::fromJson(QJsonDocument::fromJson(json).object());
    };
    const char *preview = R"({"og:title": "Page", "og:image": "mxc://x/p",
                              "matrix:image:size": 100})";
    struct Case {
        const char *name;
        const char *other;
        bool expected;
    };
    const Case cases[] = {
        {"the same answer", preview, true},
        {"other page texts",
         R"({"og:title": "Other", "og:description": "More", "og:image": "mxc://x/p",
             "matrix:image:size": 100})",
         true},
        {"another picture",
         R"({"og:title": "Page", "og:image": "mxc://x/q", "matrix:image:size": 100})", false},
        {"another size",
         R"({"og:title": "Page", "og:image": "mxc://x/p", "matrix:image:size": 99})", false},
        {"no size", R"({"og:title": "Page", "og:image": "mxc://x/p"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(preview) == read(c.other), c.expected);
    }
}

} // namespace
} // namespace zv
