import QtQuick
import QtQuick.Layouts
import ZaviVari

// A role control with, when expanded, what the role allows under it; the height opens and
// closes over 150 ms from the top, at once when animations are off.
ColumnLayout {
    id: row

    property string description: ""
    property bool expanded: false
    property bool animationsDisabled: AnimatedViews.animationsDisabled
    default property alias control: holder.data

    spacing: 0
    Layout.fillWidth: true

    Item {
        id: holder
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
    }

    Item {
        id: details
        objectName: "role_option_details"
        Layout.fillWidth: true
        Layout.preferredHeight: row.expanded ? descriptionList.implicitHeight + Theme.spacingSmall : 0
        clip: true
        visible: Layout.preferredHeight > 0

        Behavior on Layout.preferredHeight {
            enabled: !row.animationsDisabled
            NumberAnimation {
                duration: Theme.durationShort
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
            }
        }

        RoleDescriptionList {
            id: descriptionList
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Theme.spacingMedium
            anchors.rightMargin: Theme.spacingMedium
            text: row.description
        }
    }
}
