import QtQuick

// An info page: the leading control left and the trailing one right on a top bar that
// grows with the text scale, the body below; both at most 680 wide and centred.
Item {
    id: scaffold

    property Component leading: null
    property Component trailing: null
    property Component body: null
    property real textScale: 1.0
    property real topSafeArea: 0
    property real bottomSafeArea: 0

    readonly property real barHeight: Math.max(56, 36 + 14 * textScale)
    readonly property real contentWidth: Math.min(width, 680)

    Item {
        id: bar
        objectName: "info_page_bar"
        x: (scaffold.width - width) / 2
        y: scaffold.topSafeArea
        width: scaffold.contentWidth
        height: scaffold.barHeight

        Loader {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: scaffold.leading
        }
        Loader {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: scaffold.trailing
        }
    }

    Loader {
        objectName: "info_page_body"
        x: (scaffold.width - width) / 2
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: scaffold.bottomSafeArea
        width: scaffold.contentWidth
        sourceComponent: scaffold.body
    }
}
