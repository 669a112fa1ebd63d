import QtQuick
import QtQuick.Controls
import ZaviVari

// The "Developer" pill by the name of a member of the company's developer set, inside the
// given padding; for anyone else nothing, and no size.
Item {
    id: badge

    property DeveloperRoles roles: null
    property string userId: ""
    property real padding: 0
    // The pill's widest; a longer text ends in an ellipsis.
    readonly property int maxPillWidth: 120
    readonly property bool shown: roles !== null && roles.revision >= 0
                                  && roles.isDeveloper(userId)

    objectName: "developer_badge"
    visible: shown
    implicitWidth: shown ? pill.width + 2 * padding : 0
    implicitHeight: shown ? pill.height + 2 * padding : 0

    Rectangle {
        id: pill
        x: badge.padding
        y: badge.padding
        width: Math.min(label.implicitWidth + 2 * Theme.spacingSmall, badge.maxPillWidth)
        height: label.implicitHeight + Theme.spacingTiny
        radius: height / 2
        color: Theme.developerBadgeFill

        Label {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, pill.width - 2 * Theme.spacingSmall)
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            font.pixelSize: Theme.textCaption
            font.weight: Font.DemiBold
            color: Theme.developerBadgeText
            text: qsTrId("developerBadge")
        }
    }
}
