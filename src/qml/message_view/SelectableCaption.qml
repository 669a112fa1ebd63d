pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The caption under a file or audio row: text the user can select with the mouse and copy,
// whose addresses are links of the message. It is made only for a row that has a caption.
Item {
    id: view

    property MessageDisplay display: null
    property string eventId: ""
    // The caption as the message display drew it, its links coloured already.
    property string richText: ""
    property color textColor: Theme.textPrimary
    property int fontSize: Theme.textMessage
    property int horizontalPadding: Theme.spacingRelaxed
    property int verticalPadding: Theme.spacingCompact

    implicitWidth: shown.item ? shown.item.implicitWidth + 2 * horizontalPadding : 0
    implicitHeight: shown.item ? shown.item.implicitHeight + 2 * verticalPadding : 0

    BoundLoader {
        id: shown
        x: view.horizontalPadding
        y: view.verticalPadding
        width: view.width - 2 * view.horizontalPadding
        active: view.richText !== ""
        sourceComponent: TextEdit {
            objectName: "selectable_caption_text"
            width: shown.width
            readOnly: true
            selectByMouse: true
            persistentSelection: false
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.RichText
            color: view.textColor
            selectionColor: Theme.tint(view.textColor, Theme.TintSelection)
            selectedTextColor: view.textColor
            font.pixelSize: view.fontSize
            text: view.richText
            onLinkActivated: (link) => { if (view.display) view.display.activateLink(view.eventId, link) }
            HoverHandler {
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
        }
    }
}
