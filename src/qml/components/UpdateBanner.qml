import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The bar at the top of the chat list that offers a newer build; it takes no space without
// one.
Item {
    id: root
    objectName: "chat_list_update_banner"

    required property UpdatePrompts updates
    readonly property bool shown: updates !== null && updates.bannerVisible

    implicitHeight: shown ? bar.implicitHeight : 0
    visible: shown || implicitHeight > 0
    clip: true

    Behavior on implicitHeight {
        NumberAnimation {
            duration: Theme.durationStandard
            easing: Theme.easingEnter
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.tint(Theme.primary, Theme.TintFaint)
    }

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingSmall

        Label {
            objectName: "chat_list_update_banner_text"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.shown ? root.updates.bannerText : ""
        }
        UpdateButton {
            visible: model !== null
            model: root.updates?.bannerButton ?? null
        }
    }
}
