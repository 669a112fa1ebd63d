pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The pictures and videos of the open chat over the whole window: paged with the arrow keys,
// the swipe and the buttons, pictures zoomed, videos played, the file saved or forwarded.
// Escape leaves full-window mode first, then closes.
Popup {
    id: viewer
    objectName: "media_viewer"

    property MessageDisplay display: null
    property ChatPageController controller: null
    // Draws the sender's picture in the bottom bar.
    property AvatarHelper avatarHelper: null
    readonly property mediaViewerPage currentPage: display && viewerState.currentEventId !== ""
                                                   && display.revision >= 0
                                                   ? display.mediaPage(viewerState.currentEventId)
                                                   : noPage
    property mediaViewerPage noPage

    // The opened picture flies from where it was in the chat (`from`, in the window) to its
    // place; the event it is for, and the rectangle (empty: no flight).
    property string heroEventId: ""
    property rect heroFrom
    // Where the flying picture lands, in the window (for tests and the landing check).
    property rect heroShown
    function openOn(eventId: string, from: rect) {
        if (!controller)
            return
        heroEventId = eventId
        heroFrom = from
        opening = true
        viewerState.open(controller.mediaGallery(eventId, viewerState.videoPlaybackAvailable), eventId)
        opening = false
        showPage(false)
        open()
        keys.forceActiveFocus()
    }
    // The gallery is being set: the view goes straight to the opened page.
    property bool opening: false
    // The pixels each picture is decoded within: the window's longer side on this screen.
    readonly property int requestedPixels: viewerState.requestedPixels(width, height,
                                                                       Screen.devicePixelRatio)

    // Brings the page view to the state's page: by the paging curve when the page changed by
    // the keys or the buttons, at once when the viewer opens. A swipe has moved it already.
    function showPage(animated: bool) {
        pageAnimation.stop()
        const from = pages.contentX
        pages.positionViewAtIndex(viewerState.index, ListView.Beginning)
        const to = pages.contentX
        if (!animated || from === to)
            return
        pages.contentX = from
        pageAnimation.from = from
        pageAnimation.to = to
        pageAnimation.start()
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: Popup.NoAutoClose

    onClosed: viewerState.close()

    MediaViewerState {
        id: viewerState
        onIndexChanged: if (!viewer.opening) viewer.showPage(true)
    }

    background: Rectangle {
        color: viewerState.fullWindow ? Theme.viewerOpaque : Theme.viewerBackdrop
    }

    Item {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (viewerState.handleKey(event.key, true, event.isAutoRepeat)) {
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = true
                viewer.close()
            }
        }
    }

    // Two fingers on the gallery pinch the picture: the pages stay where they are meanwhile.
    MultiPointerGuard {
        id: pointerGuard
        target: pages
    }

    ListView {
        id: pages
        objectName: "media_viewer_pages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        interactive: !pointerGuard.blocking
        clip: true
        model: viewerState.gallery
        // The pages take the new width: the shown one stays in place.
        onWidthChanged: if (count > 0) viewer.showPage(false)
        // A swipe ends on a page: that page becomes the shown one.
        onMovementEnded: {
            const page = indexAt(contentX + width / 2, height / 2)
            if (page >= 0)
                viewerState.index = page
        }
        NumberAnimation {
            id: pageAnimation
            objectName: "media_viewer_page_animation"
            target: pages
            property: "contentX"
            duration: AnimatedViews.duration(Theme.durationStandard)
            easing: Theme.easingPage
        }
        delegate: Item {
            id: pageItem
            required property string modelData
            required property int index
            readonly property bool isCurrent: index === viewerState.index
            readonly property mediaViewerPage page: viewer.display && viewer.display.revision >= 0
                                                    ? viewer.display.mediaPage(modelData)
                                                    : viewer.noPage
            width: pages.width
            height: pages.height

            BoundLoader {
                anchors.fill: parent
                active: !pageItem.page.video
                sourceComponent: Item {
                    Image {
                        id: picture
                        objectName: "media_viewer_picture"
                        // At most its own size, centred in the room the bars leave.
                        readonly property real topInset: viewerState.fullWindow ? 0 : 52
                        readonly property real bottomInset: viewerState.fullWindow ? 0 : 72
                        readonly property size shownSize: viewerState.pictureSize(
                            pageItem.page.width, pageItem.page.height, Screen.devicePixelRatio,
                            Qt.size(parent.width, parent.height - topInset - bottomInset))
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: (topInset - bottomInset) / 2
                        width: shownSize.width
                        height: shownSize.height
                        asynchronous: true
                        fillMode: Image.PreserveAspectFit
                        source: pageItem.page.source
                        sourceSize.width: viewer.requestedPixels
                        sourceSize.height: viewer.requestedPixels
                        opacity: status === Image.Ready ? 1 : 0
                        Behavior on opacity {
                            enabled: !picture.flying
                            NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) }
                        }
                        // The opening flight: from the bubble's picture (progress 0) to here
                        // (progress 1), once the picture is ready.
                        readonly property bool flying: heroFlight.running
                        property real heroProgress: 1
                        property var heroStart: ({ xScale: 1, yScale: 1, dx: 0, dy: 0 })
                        transform: [
                            Scale {
                                origin.x: picture.width / 2
                                origin.y: picture.height / 2
                                xScale: 1 + (picture.heroStart.xScale - 1) * (1 - picture.heroProgress)
                                yScale: 1 + (picture.heroStart.yScale - 1) * (1 - picture.heroProgress)
                            },
                            Translate {
                                x: picture.heroStart.dx * (1 - picture.heroProgress)
                                y: picture.heroStart.dy * (1 - picture.heroProgress)
                            }
                        ]
                        NumberAnimation {
                            id: heroFlight
                            target: picture
                            property: "heroProgress"
                            from: 0
                            to: 1
                            duration: AnimatedViews.duration(Theme.durationStandard)
                            easing.type: Easing.OutCubic
                        }
                        onStatusChanged: startFlight()
                        Component.onCompleted: startFlight()
                        function startFlight() {
                            if (status !== Image.Ready || viewer.heroEventId !== pageItem.modelData
                                    || viewer.heroFrom.width <= 0)
                                return
                            viewer.heroEventId = ""
                            const shown = picture.mapToItem(null,
                                                            (picture.width - picture.paintedWidth) / 2,
                                                            (picture.height - picture.paintedHeight) / 2,
                                                            picture.paintedWidth, picture.paintedHeight)
                            viewer.heroShown = shown
                            heroStart = viewer.heroStartOf(viewer.heroFrom, shown)
                            heroProgress = 0
                            heroFlight.restart()
                        }
                    }
                    PinchHandler {
                        target: picture
                        minimumScale: 1
                        maximumScale: 10
                        minimumRotation: 0
                        maximumRotation: 0
                    }
                    WheelHandler {
                        target: null
                        onWheel: (event) => {
                            picture.scale = Math.max(1, Math.min(10, picture.scale
                                                                 * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2)))
                        }
                    }
                }
            }
            BoundLoader {
                anchors.fill: parent
                active: pageItem.page.video
                sourceComponent: ViewerVideoPage {
                    id: videoPage
                    display: viewer.display
                    eventId: pageItem.modelData
                    page: pageItem.page
                    current: pageItem.isCurrent
                    fullWindow: viewerState.fullWindow
                    onFullWindowToggled: viewerState.toggleFullWindow()
                    onSaveRequested: viewer.save()
                    // It takes the keys first while its event is the one shown.
                    Component.onCompleted: viewerState.addVideo(pageItem.modelData, videoPage.controller)
                    Component.onDestruction: viewerState.removeVideo(pageItem.modelData, videoPage.controller)
                }
            }
        }
    }

    function heroStartOf(from: rect, shown: rect): var {
        return viewerState.heroStartOf(from, shown)
    }

    function save() {
        if (controller && viewerState.currentEventId !== "")
            controller.onMessageAction(viewerState.currentEventId, MessageAction.Value.save)
    }

    // Close, top right (not in full-window mode).
    HeaderIconButton {
        objectName: "media_viewer_close"
        visible: !viewerState.fullWindow
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.spacingMedium
        iconName: "close"
        tip: qsTrId("close")
        color: Theme.onAccent
        background: Rectangle {
            radius: width / 2
            color: Theme.viewerControl
        }
        onClicked: viewer.close()
    }

    HoverHandler {
        id: hover
    }
    HeaderIconButton {
        objectName: "media_viewer_previous"
        visible: hover.hovered && !viewerState.fullWindow && viewerState.hasPrevious
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingMedium
        iconName: "arrow_back"
        tip: qsTrId("viewerPrevious")
        color: Theme.onAccent
        background: Rectangle {
            radius: width / 2
            color: Theme.viewerControl
        }
        onClicked: viewerState.showPrevious()
    }
    HeaderIconButton {
        objectName: "media_viewer_next"
        visible: hover.hovered && !viewerState.fullWindow && viewerState.hasNext
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingMedium
        iconName: "arrow_forward"
        tip: qsTrId("viewerNext")
        color: Theme.onAccent
        background: Rectangle {
            radius: width / 2
            color: Theme.viewerControl
        }
        onClicked: viewerState.showNext()
    }

    // The sender, the time and the file's actions.
    Row {
        objectName: "media_sender_line"
        visible: !viewerState.fullWindow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingSmall
        Avatar {
            id: senderAvatar
            objectName: "media_viewer_sender_avatar"
            anchors.verticalCenter: parent.verticalCenter
            helper: viewer.avatarHelper
            size: Theme.avatarViewer
            name: viewer.currentPage.senderName
            uri: viewer.currentPage.senderAvatarUrl
        }
        Column {
            width: parent.width - senderAvatar.width - download.width - forward.width
                   - 3 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font.weight: 600
                font.pixelSize: Theme.textBody
                color: Theme.onAccent
                textFormat: Text.PlainText
                text: viewer.currentPage.senderName
            }
            Text {
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textSmall
                color: Theme.onAccent
                opacity: 0.7
                textFormat: Text.PlainText
                text: viewer.currentPage.time
            }
        }
        HeaderIconButton {
            id: download
            objectName: "media_viewer_download"
            iconName: "download"
            tip: qsTrId("viewerDownloadFile")
            color: Theme.onAccent
            onClicked: viewer.save()
        }
        HeaderIconButton {
            id: forward
            objectName: "media_viewer_forward"
            iconName: "shortcut"
            tip: qsTrId("viewerForward")
            color: Theme.onAccent
            onClicked: {
                if (viewer.controller && viewerState.currentEventId !== "") {
                    viewer.controller.forwardSelectedEvents(viewerState.currentEventId)
                    viewer.close()
                }
            }
        }
    }
}
