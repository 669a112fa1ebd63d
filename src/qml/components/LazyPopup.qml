import QtQuick
import QtQuick.Templates as T

// A popup built from its component the first time it is needed, then kept: a question that
// the first frame does not show is not built for it. Given its view file (`source`) instead,
// the file is compiled only then too; `properties` are the popup's initial ones, and
// `created` lets the view bind and connect to the popup once it is there. A popup that shows
// itself (a binding of its own on its visibility) is built once `wanted` first holds.
QtObject {
    id: lazy

    property Component component: null
    property url source
    property var properties: ({})
    // The item the popup is made in: its parent.
    property Item host: null
    // The popup once built.
    property T.Popup made: null
    property bool wanted: false

    onWantedChanged: {
        if (wanted)
            popup()
    }
    Component.onCompleted: {
        if (wanted)
            popup()
    }

    signal created(popup: T.Popup)

    // The popup, built now when it was not yet.
    function popup(): T.Popup {
        if (lazy.made)
            return lazy.made
        let from = lazy.component
        if (!from && String(lazy.source) !== "") {
            from = Qt.createComponent(lazy.source, Component.PreferSynchronous, lazy)
            if (from.status === Component.Error)
                console.error(from.errorString())
        }
        if (from)
            lazy.made = from.createObject(lazy.host, lazy.properties) as T.Popup
        if (lazy.made)
            lazy.created(lazy.made)
        return lazy.made
    }
}
