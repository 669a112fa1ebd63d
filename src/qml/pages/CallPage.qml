import QtQuick
import QtQuick.Controls
import ZaviVari

// The call page of one started call: its room, and the request that opened it.
Rectangle {
    id: callPage
    objectName: "call_page"

    property string clientName: ""
    property string roomId: ""
    property int callRequestCounter: 0
    // Shown as the small window.
    property bool minimised: false

    signal removedFromCall()
    signal closeRequested()

    color: Theme.surface

    Button {
        objectName: "call_page_hang_up"
        anchors.centerIn: parent
        text: qsTrId("callWindowHangUp")
        onClicked: callPage.closeRequested()
    }
}
