import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The strip over the chat list while old messages on this device are locked: a lock, the
// reason, "Verify this device" and "Not now". While the company is asked to unlock them,
// that progress shows in its place. It takes no space otherwise.
Item {
    id: root
    objectName: "locked_history_banner"

    required property LockedHistoryBanner banner
    readonly property bool shown: banner !== null && (banner.shown || banner.escrowPanelShown)

    // It takes its place at once and fades in there: the list under it moves once, and only
    // the strip itself is drawn again while it comes.
    implicitHeight: shown ? content.implicitHeight + 2 * Theme.spacingMedium : 0
    visible: shown
    opacity: shown ? 1 : 0
    clip: true

    Behavior on opacity {
        NumberAnimation {
            duration: Theme.durationSpring
            easing: Theme.easingEnter
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.banner?.escrowPanelShown ? Theme.spacingMedium : 0
        radius: root.banner?.escrowPanelShown ? Theme.radiusMedium : 0
        color: Theme.tint(Theme.primary, Theme.TintFaint)
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingSmall

        AppIcon {
            Layout.alignment: Qt.AlignTop
            name: root.banner?.escrowPanelShown ? "key" : "lock"
            size: Theme.iconStandard
            color: Theme.textPrimary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            Label {
                objectName: "locked_history_banner_text"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: !root.banner ? "" : root.banner.escrowPanelShown ? root.banner.escrowText
                                                                       : root.banner.message
            }
            KeyRestoreBanner {
                Layout.fillWidth: true
                model: root.banner ? root.banner.keyRestore : null
            }
            Button {
                objectName: "locked_history_banner_verify"
                visible: root.banner !== null && root.banner.shown
                flat: true
                text: qsTrId("verifyThisDevice")
                onClicked: root.banner.verifyDevice()
            }
        }
        HeaderIconButton {
            objectName: "locked_history_banner_close"
            Layout.alignment: Qt.AlignTop
            visible: root.banner !== null && root.banner.shown
            iconName: "close"
            tip: qsTrId("saveRecoveryKeyNotNow")
            onClicked: root.banner.dismiss()
        }
    }
}
