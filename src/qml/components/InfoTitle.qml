import QtQuick

// The centred name of an info page, with its badge after it.
Column {
    id: title

    required property var colors
    property string name: ""
    property Component badge: null

    spacing: 4

    Text {
        objectName: "info_title"
        width: title.width
        horizontalAlignment: Text.AlignHCenter
        font.weight: 700
        font.pixelSize: 22
        maximumLineCount: 4
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: title.colors.textPrimary
        text: title.name
    }
    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        active: title.badge !== null
        sourceComponent: title.badge
    }
}
