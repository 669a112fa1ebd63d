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
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
}
