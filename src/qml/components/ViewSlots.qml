pragma Singleton

import QtQuick
import ZaviVari

// Components that Qt 6.4's views may create in contexts of their own (a ListView's header and
// footer), which refuse components bound to their file (pragma ComponentBehavior: Bound).
// Each is an empty BoundLoader: the view hands it its bound component once it is made.
QtObject {
    readonly property Component slot: Component {
        BoundLoader {}
    }
}
