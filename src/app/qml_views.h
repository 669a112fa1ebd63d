#pragma once

class QQmlEngine;

namespace zv {

// Readies the process for the app's QML views, once, before the first one is built: the
// module's types, the font substitutions of the app's family and the icon font.
void prepareQmlViews();

// Readies an engine for the views: it finds the ZaviVari module among the resources
// (qrc:/qt/qml, which Qt 6.4 does not search by itself) and draws the sign-in QR codes.
void prepareQmlEngine(QQmlEngine &engine);

} // namespace zv
