import QtQuick
import QtQuick.Controls

// A progress placeholder of a size: the caller's view when it gives one, else a circular
// progress indicator of thin stroke at the box's centre.
Item {
    id: box

    property Component builder: null
    property bool running: true
    readonly property int indicatorSize: 24

    implicitWidth: builder ? custom.implicitWidth : indicatorSize
    implicitHeight: builder ? custom.implicitHeight : indicatorSize

    Loader {
        id: custom
        objectName: "progress_box_custom"
        anchors.fill: parent
        active: box.builder !== null
        sourceComponent: box.builder
    }
    BusyIndicator {
        objectName: "progress_box_indicator"
        anchors.centerIn: parent
        visible: box.builder === null
        running: visible && box.running && box.visible
        width: Math.min(box.indicatorSize, box.width, box.height)
        height: width
        padding: 0
    }
}
