import QtQuick
import QtQuick.Controls
import ZaviVari

// An icon button of a page or sheet header bar, with its tooltip.
ToolButton {
    id: button

    property string iconName: ""
    property string tip: ""
    property int iconSize: Theme.iconStandard
    property color color: Theme.textPrimary

    contentItem: AppIcon {
        name: button.iconName
        size: button.iconSize
        color: button.color
    }
    // A press puts the tip away until the pointer leaves: what the button opens may cover it
    // without the button ever hearing that the pointer left.
    property bool tipPutAway: false

    onPressed: tipPutAway = true
    onHoveredChanged: {
        if (!hovered)
            tipPutAway = false;
    }
    ToolTip.visible: hovered && !tipPutAway && tip !== ""
    ToolTip.text: tip
}
