import QtQuick
import ZaviVari

// Shows and hides its child (a timeline item, a bar) with the app's transition of `kind`;
// once hidden and the reverse has run to its end, the child goes (no size) and `dismissed`
// is emitted, once. While hiding the child no longer reacts to the user and is left out of
// accessibility. With the size animation the space it takes grows and shrinks with it. The
// scale kind grows the child around `alignment` (an Item.TransformOrigin).
Item {
    id: transition

    default property alias content: holder.data
    property bool shown: true
    // TransitionKind: 0 fade, 1 scale, 2 rise, 3 slide.
    property int kind: 0
    property int duration: Theme.durationStandard
    property bool sizeAnimation: false
    property bool animateFirstShow: false
    property real riseDistance: Theme.spacingMedium
    property int alignment: Item.Center
    readonly property alias value: state.value
    readonly property alias present: state.present
    readonly property transitionEffect effect: AnimatedViews.transitionEffect(
        kind, state.value, state.reverse, riseDistance, width)
    readonly property real childHeight: holder.childrenRect.height

    signal dismissed()

    implicitWidth: state.present ? holder.childrenRect.width : 0
    implicitHeight: !state.present ? 0
                    : (sizeAnimation ? childHeight * AnimatedViews.sizeTransitionFactor(state.value)
                                     : childHeight)
    clip: sizeAnimation

    ItemTransitionState {
        id: state
        shown: transition.shown
        duration: transition.duration
        animationsDisabled: AnimatedViews.animationsDisabled
        animateFirstShow: transition.animateFirstShow
        onDismissed: transition.dismissed()
    }

    Item {
        id: holder
        objectName: "animated_item_child"
        width: transition.width
        height: transition.childHeight
        visible: state.present
        enabled: transition.shown
        Accessible.ignored: !transition.shown
        opacity: transition.effect.opacity
        transformOrigin: transition.alignment
        scale: transition.effect.scale
        transform: Translate {
            x: transition.effect.dx
            y: transition.effect.dy
        }
    }
}
