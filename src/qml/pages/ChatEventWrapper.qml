pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// One event of the chat's timeline with the gestures around its tile: a swipe (touch and
// stylus only) replies, a long press or a secondary click opens the action menu, a double tap
// reacts, and in selection mode a click selects while the tile's own taps are blocked.
Item {
    id: wrapper

    required property ChatPageController controller
    property string eventId: ""
    // What may be done with the event, and what its menu offers.
    property timelineItemFlags flags
    property bool selecting: false
    property bool swipeRightToLeft: false
    property bool doubleTapToReact: false
    property bool pinned: false
    // Draws the readers' avatars on the sheet's "seen" row.
    property AvatarHelper avatarHelper: null
    // The tile.
    default property alias content: holder.data
    readonly property Item contentItem: holder
    // Set for a wrapper made around one part of a tile (a picture of an album) inside the
    // row's own wrapper: its gestures then act on its own event only and do not reach the row.
    property bool nested: false
    // The row's wrapper around a nested one.
    property Item outer: null
    // The nested wrappers inside this one's tile.
    property list<Item> nestedWrappers

    readonly property bool canSwipe: flags.sent && !selecting && eventId !== ""
    readonly property bool doubleTapReacts: doubleTapToReact && flags.sent && flags.canSend
    readonly property int swipeSign: swipeRightToLeft ? -1 : 1
    // The menu is made when first opened: a popup per row would cost every scrolled frame.
    property ChatMessageActionMenu menu: null
    readonly property bool menuOpen: menu ? menu.opened : false
    property real swipeOffset: 0

    implicitHeight: holder.childrenRect.height
    height: implicitHeight

    Component.onCompleted: {
        if (!nested)
            return
        for (let p = parent; p; p = p.parent) {
            const host = p as ChatEventWrapper
            if (host && !host.nested) {
                outer = host
                const wrappers = [wrapper]
                for (let i = 0; i < host.nestedWrappers.length; ++i)
                    wrappers.push(host.nestedWrappers[i])
                host.nestedWrappers = wrappers
                break
            }
        }
    }
    Component.onDestruction: {
        const host = outer as ChatEventWrapper
        if (!host)
            return
        const kept = []
        for (let i = 0; i < host.nestedWrappers.length; ++i) {
            if (host.nestedWrappers[i] !== wrapper)
                kept.push(host.nestedWrappers[i])
        }
        host.nestedWrappers = kept
    }

    // The nested wrapper under a point of this one, else this one.
    function wrapperAt(x, y) {
        for (let i = 0; i < nestedWrappers.length; ++i) {
            const inner = nestedWrappers[i]
            if (!inner || !inner.visible)
                continue
            const p = wrapper.mapToItem(inner, x, y)
            if (p.x >= 0 && p.y >= 0 && p.x < inner.width && p.y < inner.height)
                return inner
        }
        return wrapper
    }

    function openMenu(x, y) {
        if (eventId === "")
            return
        pinned = controller.isPinned(eventId)
        if (!menu)
            menu = menuComponent.createObject(wrapper) as ChatMessageActionMenu
        // The page places the sheet within the window: at the pointer, else by the message.
        const area = wrapper.Window.contentItem
        if (!area) {
            menu.popup(wrapper, Math.max(0, x !== undefined ? x : 0), y !== undefined ? y : height)
            return
        }
        menu.refresh()
        const item = wrapper.mapToItem(area, 0, 0)
        const pointer = x !== undefined ? wrapper.mapToItem(area, x, y) : Qt.point(0, 0)
        const at = controller.actionSheetPosition(eventId, x !== undefined, pointer,
                                                  Qt.rect(item.x, item.y, width, height),
                                                  Qt.size(area.width, area.height),
                                                  Qt.size(menu.width, menu.implicitHeight))
        menu.popup(area, at.x, at.y)
    }

    // The reply arrow behind the swiped tile.
    AppIcon {
        objectName: "swipe_reply_icon"
        visible: wrapper.swipeOffset !== 0
        anchors.verticalCenter: parent.verticalCenter
        x: wrapper.swipeSign < 0 ? wrapper.width - width - Theme.spacingMedium
                                 : Theme.spacingMedium
        opacity: Math.min(1, Math.abs(wrapper.swipeOffset) / Math.max(1, wrapper.width * 0.4))
        size: Theme.iconMedium
        color: Theme.textSecondary
        name: "reply"
    }

    Item {
        id: holder
        x: wrapper.swipeOffset
        width: wrapper.width
        height: childrenRect.height
        // In selection mode the tile's own buttons do nothing.
        enabled: !wrapper.selecting
        Behavior on x {
            enabled: !swipe.active
            NumberAnimation { duration: Theme.durationSpring; easing: Theme.easingMove }
        }
    }

    // The gestures sit on the wrapper itself, behind the tile: a handler above the tile would
    // take the press from the tile's own buttons and links. From behind they still see every
    // press, so a double tap, a long press or a secondary click works anywhere on the tile.
    DragHandler {
        id: swipe
        // A nested picture that cannot be swiped still holds its swipe, so the row behind it
        // does not reply to another event instead.
        enabled: wrapper.canSwipe || (wrapper.nested && !wrapper.selecting)
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Stylus
        onTranslationChanged: {
            if (active && wrapper.canSwipe)
                wrapper.swipeOffset = wrapper.swipeSign < 0 ? Math.min(0, translation.x)
                                                            : Math.max(0, translation.x)
        }
        onActiveChanged: {
            if (active)
                return
            const replies = Math.abs(wrapper.swipeOffset) >= wrapper.width * 0.4
            wrapper.swipeOffset = 0
            if (replies && wrapper.canSwipe)
                wrapper.controller.replyAction(wrapper.eventId)
        }
    }
    // A nested wrapper grabs the press for itself, so that the row's wrapper behind it does
    // not open its own menu (or react) for the same press.
    TapHandler {
        enabled: !wrapper.selecting
        acceptedButtons: Qt.LeftButton
        gesturePolicy: wrapper.nested ? TapHandler.WithinBounds : TapHandler.DragThreshold
        onLongPressed: wrapper.openMenu()
        onDoubleTapped: {
            if (wrapper.doubleTapReacts)
                wrapper.controller.doubleTapReact(wrapper.eventId)
        }
    }
    TapHandler {
        enabled: !wrapper.selecting
        acceptedButtons: Qt.RightButton
        gesturePolicy: wrapper.nested ? TapHandler.WithinBounds : TapHandler.DragThreshold
        onTapped: (eventPoint) => wrapper.openMenu(eventPoint.position.x, eventPoint.position.y)
    }

    // Selection mode: a click selects, the menu stays at hand. The tile is disabled then, so
    // the row's area answers for the nested wrappers too, each for its own event.
    MouseArea {
        objectName: "event_selection_area"
        anchors.fill: parent
        z: 2
        visible: wrapper.selecting && !wrapper.nested
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            const target = wrapper.wrapperAt(mouse.x, mouse.y)
            if (mouse.button === Qt.RightButton) {
                const p = wrapper.mapToItem(target, mouse.x, mouse.y)
                target.openMenu(p.x, p.y)
            } else {
                target.controller.selection.toggle(target.eventId)
            }
        }
        onPressAndHold: (mouse) => wrapper.wrapperAt(mouse.x, mouse.y).openMenu()
    }

    Component {
        id: menuComponent
        ChatMessageActionMenu {
            controller: wrapper.controller
            eventId: wrapper.eventId
            avatarHelper: wrapper.avatarHelper
            flags: wrapper.flags
            pinned: wrapper.pinned
            onActionChosen: (action) => wrapper.controller.onMessageAction(wrapper.eventId, action)
            onReactionChosen: (key) => wrapper.controller.reactWith(wrapper.eventId, key)
        }
    }
}
