import QtQuick
import QtQuick.Templates as T

// A popup built from its component the first time it is needed, then kept: a question that
// the first frame does not show is not built for it.
QtObject {
    id: lazy

    property Component component: null
    // The item the popup is made in: its parent.
    property Item host: null
    // The popup once built.
    property T.Popup made: null

    // The popup, built now when it was not yet.
    function popup(): T.Popup {
        if (!lazy.made && lazy.component)
            lazy.made = lazy.component.createObject(lazy.host) as T.Popup
        return lazy.made
    }
}
