pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Where a profile link leads: the colleague of the username with "Add to contacts", the
// own link with "My QR code", or why no one was found.
Item {
    id: page
    objectName: "profile_link_page"

    required property ChatApp app
    required property string username
    property bool fromScanner: false
    readonly property ProfileLinkController controller:
        app.createProfileLinkPage(username, fromScanner, page)
    readonly property int columnWidth: 420
    readonly property int avatarSize: 48

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onRoomOpened(roomId: string) { page.app.router.go("/rooms/" + roomId) }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SheetHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        showBackButton: true
        onBackRequested: {
            if (page.app.router.canPop)
                page.app.router.pop()
            else
                page.app.router.go("/rooms/contacts")
        }
    }

    ColumnLayout {
        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: Theme.spacingLarge
        width: Math.min(page.columnWidth, page.width - 2 * Theme.spacingLarge)
        spacing: Theme.spacingMedium
        visible: page.controller !== null

        BusyIndicator {
            objectName: "profile_link_loading"
            Layout.alignment: Qt.AlignHCenter
            visible: page.controller !== null && page.controller.loading
            running: visible
        }
        ColumnLayout {
            objectName: "profile_link_own"
            Layout.fillWidth: true
            visible: page.controller !== null && page.controller.ownLink
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                text: qsTrId("profileLinkOwn")
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                highlighted: true
                text: qsTrId("myQrCode")
                onClicked: myQr.open()
            }
        }
        RowLayout {
            objectName: page.controller ? page.controller.userId : ""
            Layout.fillWidth: true
            visible: page.controller !== null && page.controller.found
            spacing: Theme.spacingMedium
            Avatar {
                helper: page.app.avatar
                name: page.controller ? page.controller.name : ""
                uri: page.controller ? page.controller.avatarUrl : ""
                size: page.avatarSize
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                elide: Text.ElideRight
                color: Theme.textPrimary
                text: page.controller ? page.controller.name : ""
            }
            Label {
                objectName: "person_saved"
                textFormat: Text.PlainText
                visible: page.controller !== null && page.controller.isContact
                color: Theme.textSecondary
                text: qsTrId("alreadyInContacts")
            }
            Button {
                objectName: "person_add_button"
                visible: page.controller !== null && !page.controller.isContact
                enabled: page.controller !== null && !page.controller.adding
                highlighted: true
                text: qsTrId("addToContacts")
                onClicked: page.controller.add()
            }
        }
        Label {
            objectName: "profile_link_problem"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            visible: page.controller !== null && page.controller.problemText !== ""
            color: Theme.textSecondary
            text: page.controller ? page.controller.problemText : ""
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            visible: page.controller !== null && page.controller.canRetry
                     && !page.controller.loading
            text: qsTrId("tryAgain")
            onClicked: page.controller.retry()
        }
    }

    MyQrCodeSheet {
        id: myQr
        parent: Overlay.overlay
        app: page.app
    }
}
