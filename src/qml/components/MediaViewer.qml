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

    // The opened picture or video flies from its tile in the chat (`heroFrom`, in the window)
    // to its place here (`heroShown`), and the shown one flies back to its tile when the viewer
    // closes. A tile that is not on screen has no flight: the viewer just shows, or just goes.
    // `heroEventId`: the event whose opening flight waits for its page to be drawn.
    property string heroEventId: ""
    property rect heroFrom
    property rect heroShown
    // The flight back runs: the bars are gone, and the viewer closes when it lands.
    property bool leaving: false
    // The bottom bar's height (not in full-window mode).
    readonly property int barHeight: 72
    function openOn(eventId: string) {
        if (!controller)
            return
        flightAnimation.stop()
        flight.clear()
        leaving = false
        heroFrom = viewerState.tileRect(eventId)
        heroEventId = heroFrom.width > 0 ? eventId : ""
        heroShown = Qt.rect(0, 0, 0, 0)
        opening = true
        viewerState.open(controller.mediaGallery(eventId, viewerState.videoPlaybackAvailable), eventId)
        opening = false
        showPage(false)
        open()
        keys.forceActiveFocus()
    }
    // Where a page's picture is drawn in the window, as it is laid out.
    function shownRectOf(item: Item, painted: size): rect {
        if (!item || painted.width <= 0 || painted.height <= 0)
            return Qt.rect(0, 0, 0, 0)
        return item.mapToItem(null, (item.width - painted.width) / 2,
                              (item.height - painted.height) / 2, painted.width, painted.height)
    }
    // Starts the opening flight once the opened page rests in view with its picture drawn.
    function flyIn() {
        if (heroEventId === "" || heroEventId !== viewerState.currentEventId || !opened)
            return
        const page = pages.itemAtIndex(viewerState.index) as MediaViewerPageItem
        if (!page || !page.heroReady || page.x !== pages.contentX)
            return
        const shown = shownRectOf(page.heroItem, page.heroPaintedSize)
        if (shown.width <= 0)
            return
        const eventId = heroEventId
        heroEventId = ""
        heroShown = shown
        if (!flight.start(eventId, heroFrom, shown, 0))
            return
        flightAnimation.from = 0
        flightAnimation.to = 1
        flightAnimation.restart()
    }
    // Closes the viewer: the shown picture flies back into its tile when that is on screen.
    function dismiss() {
        if (leaving)
            return
        flightAnimation.stop()
        flight.clear()
        heroEventId = ""
        const eventId = viewerState.currentEventId
        const page = pages.itemAtIndex(viewerState.index) as MediaViewerPageItem
        const shown = page && page.heroReady
                      ? shownRectOf(page.heroItem, page.heroPaintedSize) : Qt.rect(0, 0, 0, 0)
        if (flight.start(eventId, viewerState.tileRect(eventId), shown, 1)) {
            leaving = true
            flightAnimation.from = 1
            flightAnimation.to = 0
            flightAnimation.restart()
            return
        }
        close()
    }
    // The shown picture is zoomed in: a drag pans it, and the pages stay where they are.
    property bool pictureZoomed: false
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

    onOpened: flyIn()
    onClosed: {
        flightAnimation.stop()
        flight.clear()
        leaving = false
        heroEventId = ""
        viewerState.close()
    }

    MediaViewerState {
        id: viewerState
        view: viewer.parent
        onIndexChanged: {
            viewer.pictureZoomed = false
            if (!viewer.opening)
                viewer.showPage(true)
        }
    }

    PictureViewerGesture {
        id: gesture
        windowHeight: viewer.height
    }

    HeroFlight {
        id: flight
    }
    NumberAnimation {
        id: flightAnimation
        objectName: "media_viewer_hero_flight"
        target: flight
        property: "progress"
        duration: AnimatedViews.duration(flight.duration)
        easing.type: Easing.OutCubic
        onFinished: {
            flight.clear()
            if (viewer.leaving)
                viewer.close()
        }
    }

    // The backdrop comes and goes with a flying picture.
    background: Rectangle {
        color: viewerState.fullWindow ? Theme.viewerOpaque : Theme.viewerBackdrop
        opacity: flight.eventId !== "" ? flight.progress : 1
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
                viewer.dismiss()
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
        interactive: !pointerGuard.blocking && !viewer.pictureZoomed
        clip: true
        model: viewerState.gallery
        // The pages take the new width: the shown one stays in place.
        onWidthChanged: if (count > 0) viewer.showPage(false)
        // The opened page has come to rest in view.
        onContentXChanged: viewer.flyIn()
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
        delegate: MediaViewerPageItem {
            id: pageItem
            required property string modelData
            required property int index
            readonly property bool isCurrent: index === viewerState.index
            readonly property mediaViewerPage page: viewer.display && viewer.display.revision >= 0
                                                    ? viewer.display.mediaPage(modelData)
                                                    : viewer.noPage
            width: pages.width
            height: pages.height
            onHeroReadyChanged: viewer.flyIn()
            onXChanged: viewer.flyIn()

            BoundLoader {
                anchors.fill: parent
                active: !pageItem.page.video
                sourceComponent: Item {
                    id: picturePage
                    // Where the zoomed picture is dragged to, kept within the page.
                    property real panX: 0
                    property real panY: 0
                    function panTo(x: real, y: real) {
                        const scaled = picture.scale
                        panX = gesture.pannedOffset(x, picture.x + picture.width / 2,
                                                    picture.width * scaled, picturePage.width)
                        panY = gesture.pannedOffset(y, picture.y + picture.height / 2,
                                                    picture.height * scaled, picturePage.height)
                    }
                    // Zooms from `fromZoom` and `fromPan` (where the gesture started) to `zoom`:
                    // the picture's point that lay under `from` comes to lie under `to`, as far
                    // as the page lets the picture go.
                    function zoomAbout(zoom: real, fromZoom: real, fromPan: point, from: point,
                                       to: point) {
                        const shown = gesture.clampedZoom(zoom)
                        panX = gesture.zoomedOffset(fromPan.x, fromZoom, shown, from.x, to.x,
                                                    picture.x + picture.width / 2, picture.width,
                                                    picturePage.width)
                        panY = gesture.zoomedOffset(fromPan.y, fromZoom, shown, from.y, to.y,
                                                    picture.y + picture.height / 2, picture.height,
                                                    picturePage.height)
                        picture.scale = shown
                    }
                    // A page left behind, or zoomed back out, shows the fitted picture again.
                    Connections {
                        target: pageItem
                        function onIsCurrentChanged() {
                            if (!pageItem.isCurrent)
                                picture.scale = 1
                        }
                    }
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
                        // Laid out here, it is drawn over its tile while it flies.
                        readonly property bool flying: flight.eventId === pageItem.modelData
                        transform: [
                            Scale {
                                origin.x: picture.width / 2
                                origin.y: picture.height / 2
                                xScale: picture.flying ? flight.xScale : 1
                                yScale: picture.flying ? flight.yScale : 1
                            },
                            Translate {
                                x: picture.flying ? flight.dx : 0
                                y: picture.flying ? flight.dy : 0
                            },
                            Translate {
                                objectName: "media_viewer_picture_pan"
                                x: picturePage.panX
                                y: picturePage.panY
                            }
                        ]
                        onScaleChanged: {
                            if (scale <= gesture.minZoom)
                                picturePage.panTo(0, 0)
                            else
                                picturePage.panTo(picturePage.panX, picturePage.panY)
                            if (pageItem.isCurrent)
                                viewer.pictureZoomed = scale > gesture.minZoom
                        }
                        Component.onCompleted: pageItem.heroItem = picture
                        Binding {
                            target: pageItem
                            property: "heroReady"
                            value: picture.status === Image.Ready
                        }
                        Binding {
                            target: pageItem
                            property: "heroPaintedSize"
                            value: Qt.size(picture.paintedWidth, picture.paintedHeight)
                        }
                    }
                    // Two fingers zoom the picture about their midpoint, which it follows.
                    PinchHandler {
                        objectName: "media_viewer_picture_pinch"
                        target: null
                        property real startZoom: 1
                        property point startPan
                        property point startCentroid
                        onActiveChanged: {
                            if (!active)
                                return
                            startZoom = picture.scale
                            startPan = Qt.point(picturePage.panX, picturePage.panY)
                            startCentroid = centroid.position
                        }
                        onUpdated: {
                            if (active)
                                picturePage.zoomAbout(startZoom * activeScale, startZoom, startPan,
                                                      startCentroid, centroid.position)
                        }
                    }
                    // The wheel zooms about the mouse pointer.
                    WheelHandler {
                        id: wheel
                        target: null
                        onWheel: (event) => {
                            const at = wheel.point.position
                            picturePage.zoomAbout(gesture.wheelZoom(picture.scale, event.angleDelta.y),
                                                  picture.scale,
                                                  Qt.point(picturePage.panX, picturePage.panY), at, at)
                        }
                    }
                    // One finger or the mouse drags the zoomed picture about.
                    DragHandler {
                        objectName: "media_viewer_picture_drag"
                        target: null
                        enabled: picture.scale > gesture.minZoom
                        property point startPan
                        onActiveChanged: if (active) startPan = Qt.point(picturePage.panX, picturePage.panY)
                        onTranslationChanged: {
                            if (active)
                                picturePage.panTo(startPan.x + translation.x, startPan.y + translation.y)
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
                    bottomInset: viewerState.fullWindow ? 0 : viewer.barHeight
                    flight: flight
                    onFullWindowToggled: viewerState.toggleFullWindow()
                    onSaveRequested: viewer.save()
                    // It takes the keys first while its event is the one shown.
                    Component.onCompleted: viewerState.addVideo(pageItem.modelData, videoPage.controller)
                    Component.onDestruction: viewerState.removeVideo(pageItem.modelData, videoPage.controller)
                    Binding {
                        target: pageItem
                        property: "heroItem"
                        value: videoPage.heroItem
                    }
                    Binding {
                        target: pageItem
                        property: "heroPaintedSize"
                        value: Qt.size(videoPage.heroItem.width, videoPage.heroItem.height)
                    }
                    Binding {
                        target: pageItem
                        property: "heroReady"
                        value: videoPage.heroItem.width > 0 && videoPage.heroItem.height > 0
                    }
                }
            }
        }
    }

    function save() {
        if (controller && viewerState.currentEventId !== "")
            controller.onMessageAction(viewerState.currentEventId, MessageAction.Value.save)
    }

    // Close, top right (not in full-window mode).
    HeaderIconButton {
        objectName: "media_viewer_close"
        // A click leaves the keys with the viewer (so with every control here).
        focusPolicy: Qt.NoFocus
        visible: !viewerState.fullWindow && !viewer.leaving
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
        onClicked: viewer.dismiss()
    }

    HoverHandler {
        id: hover
    }
    HeaderIconButton {
        objectName: "media_viewer_previous"
        focusPolicy: Qt.NoFocus
        visible: hover.hovered && !viewerState.fullWindow && !viewer.leaving && viewerState.hasPrevious
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingMedium
        padding: Theme.spacingMedium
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
        focusPolicy: Qt.NoFocus
        visible: hover.hovered && !viewerState.fullWindow && !viewer.leaving && viewerState.hasNext
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingMedium
        padding: Theme.spacingMedium
        iconName: "arrow_forward"
        tip: qsTrId("viewerNext")
        color: Theme.onAccent
        background: Rectangle {
            radius: width / 2
            color: Theme.viewerControl
        }
        onClicked: viewerState.showNext()
    }

    // The sender, the time and the file's actions, in the bar along the bottom.
    Item {
        objectName: "media_viewer_bottom_bar"
        visible: !viewerState.fullWindow && !viewer.leaving
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: viewer.barHeight
        Row {
            objectName: "media_sender_line"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium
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
                focusPolicy: Qt.NoFocus
                iconName: "download"
                tip: qsTrId("viewerDownloadFile")
                color: Theme.onAccent
                onClicked: viewer.save()
            }
            HeaderIconButton {
                id: forward
                objectName: "media_viewer_forward"
                focusPolicy: Qt.NoFocus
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
}
