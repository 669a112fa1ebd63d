import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The frame of every administration page: a top bar with the back button, the title on one
// line and the actions, and a body at most 640 wide, centred and aligned to the top. Bar and
// body stay inside the window's safe area; the background fills the whole frame.
Item {
    id: frame

    property string title: ""
    property string backRoute: "/rooms/settings/admin"
    property AppRouter router: null
    property bool wide: true
    // The top bar's buttons at its end.
    property alias actions: actionRow.data
    default property alias body: bodyArea.data
    // On: the back button asks the page (backRequested) instead of going to backRoute.
    property bool handlesBack: false
    readonly property int barHeight: 56
    readonly property int bodyMaxWidth: 640

    signal backRequested

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: safe
        objectName: "admin_page_safe_area"
        anchors.fill: parent
        anchors.topMargin: SafeArea.top
        anchors.leftMargin: SafeArea.left
        anchors.rightMargin: SafeArea.right
        anchors.bottomMargin: SafeArea.bottom
    }

    Item {
        id: bar
        x: safe.x
        y: safe.y
        width: safe.width
        height: frame.barHeight

        ToolButton {
            id: back
            objectName: "admin_page_back"
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingSmall
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.icon("arrow_back")
            font.family: Theme.iconFamily
            onClicked: {
                if (frame.handlesBack)
                    frame.backRequested()
                else if (frame.router)
                    frame.router.go(frame.backRoute)
            }
        }
        Label {
            objectName: "admin_page_title"
            anchors.verticalCenter: parent.verticalCenter
            x: frame.wide ? back.x + back.width + Theme.spacingSmall
                          : (parent.width - width) / 2
            width: Math.min(implicitWidth,
                            parent.width - 2 * (back.width + actionRow.width + Theme.spacingMedium))
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            font.pixelSize: Theme.textHeadline
            font.weight: Font.Bold
            text: frame.title
        }
        RowLayout {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingSmall
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Item {
        id: bodyArea
        objectName: "admin_page_body"
        anchors.top: bar.bottom
        anchors.bottom: safe.bottom
        anchors.horizontalCenter: safe.horizontalCenter
        width: Math.min(safe.width, frame.bodyMaxWidth)
    }
}
