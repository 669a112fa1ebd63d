pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The header bar at the top of full pages and sheets: transparent, without shadow, the title
// in bold. Leading: the given view, or, without one and when asked for, a back button that
// asks the page to go back (backRequested). Trailing: the given views in order, those that
// are not header icon buttons on a rounded backing so that all of them look alike.
Item {
    id: header

    property string title: ""
    // The leading view, placed at the left edge.
    property Item leading: null
    // The trailing views, in order from the left.
    property alias trailing: trailingRow.data
    property bool showBackButton: false
    // With a label, the back button says it beside its chevron (a sheet's "Back").
    property string backLabel: ""
    property bool backEnabled: true
    // The back button's view key, and whether it closes the page instead (a cross with
    // "Close" for a page shown beside another); either way it asks with backRequested.
    property string backButtonName: "sheet_header_back"
    property bool backButtonCloses: false
    // A longer title wraps to this many lines, the last cut with an ellipsis.
    property int titleMaximumLines: 1
    // From the edges to the leading and trailing views; a sheet whose content keeps its own
    // padding gives none.
    property int edgeMargin: Theme.spacingLarge
    readonly property int barHeight: 56
    readonly property int backIconSize: 30
    readonly property bool backButtonShown: leading === null && showBackButton

    signal backRequested()

    onLeadingChanged: {
        if (leading) {
            leading.parent = leadingRow
            leading.anchors.verticalCenter = leadingRow.verticalCenter
        }
    }

    implicitWidth: parent ? parent.width : 0
    implicitHeight: Math.max(barHeight, titleLabel.implicitHeight + 2 * Theme.spacingSmall)

    Row {
        id: leadingRow
        anchors.left: parent.left
        anchors.leftMargin: header.edgeMargin
        anchors.verticalCenter: parent.verticalCenter
        HeaderIconButton {
            objectName: header.backButtonName
            visible: header.backButtonShown && header.backLabel === ""
            enabled: header.backEnabled
            anchors.verticalCenter: parent.verticalCenter
            iconName: header.backButtonCloses ? "close" : "chevron_left_rounded"
            iconSize: header.backIconSize
            tip: header.backButtonCloses ? qsTrId("close") : qsTrId("back")
            onClicked: header.backRequested()
        }
        HeaderLabelButton {
            objectName: "sheet_header_back_labelled"
            visible: header.backButtonShown && header.backLabel !== ""
            enabled: header.backEnabled
            anchors.verticalCenter: parent.verticalCenter
            iconName: "chevron_left_rounded"
            iconSize: Theme.iconStandard
            text: header.backLabel
            onClicked: header.backRequested()
        }
    }

    Label {
        id: titleLabel
        objectName: "sheet_header_title"
        anchors.left: leadingRow.right
        anchors.leftMargin: leadingRow.width > 0 ? Theme.spacingSmall : 0
        anchors.right: trailingRow.left
        anchors.rightMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        wrapMode: header.titleMaximumLines > 1 ? Text.Wrap : Text.NoWrap
        maximumLineCount: header.titleMaximumLines
        textFormat: Text.PlainText
        font.pixelSize: Theme.textLarge
        font.weight: 700
        color: Theme.textPrimary
        text: header.title
    }

    // The backing of each trailing view that is not a header icon button.
    Repeater {
        model: trailingRow.children
        delegate: Rectangle {
            required property Item modelData
            objectName: "sheet_header_backing"
            visible: modelData.visible && (modelData as HeaderIconButton) === null
            x: trailingRow.x + modelData.x - Theme.spacingSmall
            y: trailingRow.y + modelData.y - Theme.spacingXSmall
            width: modelData.width + 2 * Theme.spacingSmall
            height: modelData.height + 2 * Theme.spacingXSmall
            radius: height / 2
            color: Theme.inputFill
        }
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: header.edgeMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingLarge
    }
}
