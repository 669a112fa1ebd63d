import QtQuick

// Shows an instance of `child`; when it changes, the new one enters with the app's
// transition of `kind` while the old one leaves underneath, out of reach.
Item {
    id: switcher

    property Component child: null
    property int duration: 250
    // "fade", "scale", "rise" or "slide".
    property string kind: "fade"
    property bool animationsDisabled: false
    readonly property int effectiveDuration: animationsDisabled ? 0 : duration
    readonly property var current: privateState.current

    clip: true

    QtObject {
        id: privateState
        property var current: null
    }

    Component {
        id: slot
        Item {
            id: slotItem
            property real t: 1
            property bool leaving: false
            property string kind: switcher.kind
            width: switcher.width
            height: switcher.height
            enabled: !leaving
            Accessible.ignored: leaving
            opacity: kind === "slide" ? 1 : t
            transform: [
                Scale {
                    origin.x: slotItem.width / 2
                    origin.y: slotItem.height / 2
                    xScale: slotItem.kind === "scale" ? 0.96 + 0.04 * slotItem.t : 1
                    yScale: xScale
                },
                Translate {
                    x: slotItem.kind === "slide" ? (1 - slotItem.t) * slotItem.width : 0
                    y: slotItem.kind === "rise" ? 12 * (1 - slotItem.t) : 0
                }
            ]
            NumberAnimation on t {
                id: enter
                running: false
                from: 0
                to: 1
                duration: switcher.effectiveDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
            }
            NumberAnimation on t {
                id: leave
                running: false
                to: 0
                duration: switcher.effectiveDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.55, 0.055, 0.675, 0.19, 1, 1]
                onFinished: slotItem.destroy()
            }
            function enterNow() {
                if (switcher.effectiveDuration > 0) {
                    t = 0
                    enter.start()
                }
            }
            function leaveNow() {
                leaving = true
                z = -1
                if (switcher.effectiveDuration > 0)
                    leave.start()
                else
                    destroy()
            }
        }
    }

    function show() {
        if (privateState.current)
            privateState.current.leaveNow()
        privateState.current = null
        if (!child)
            return
        const holder = slot.createObject(switcher)
        child.createObject(holder)
        holder.enterNow()
        privateState.current = holder
    }

    onChildChanged: show()
    Component.onCompleted: {
        if (!privateState.current)
            show()
    }
}
