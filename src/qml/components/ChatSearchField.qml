import QtQuick
import QtQuick.Controls
import ZaviVari

// The rounded search field above the chat list and the contacts. While it is idle (empty and
// without the focus) its hint stands centred over it after a search icon, and lets presses
// through to the field; once it has text or the focus the hint starts the field and the icon
// stands before the text. At its end: a spinner while `loading`, else, when it is not idle
// and `clearable`, a clear button whose press is `cleared`.
TextField {
    id: field

    property string hint: ""
    property bool loading: false
    property bool clearable: false
    readonly property bool idle: text === "" && !activeFocus
    readonly property int searchIconSize: 22
    readonly property int clearIconSize: 20
    // Between the idle hint's icon and its text.
    readonly property int idleHintGap: 6
    readonly property int textSize: 17

    signal cleared()

    font.pixelSize: textSize
    placeholderText: idle ? "" : hint
    inputMethodHints: Qt.ImhNoPredictiveText
    EnterKey.type: Qt.EnterKeySearch
    leftPadding: idle ? Theme.spacingMedium : searchIconSize + 2 * Theme.spacingSmall
    rightPadding: (busy.visible || clearButton.visible)
                  ? clearButton.width + Theme.spacingSmall : Theme.spacingMedium

    background: Rectangle {
        implicitHeight: Theme.controlSize
        radius: height / 2
        color: Theme.inputFill
        border.width: 1
        border.color: field.activeFocus ? Theme.primary : Theme.divider
    }

    AppIcon {
        objectName: "chat_search_field_icon"
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        visible: !field.idle
        name: "search"
        size: field.searchIconSize
        color: Theme.textSecondary
    }

    // The idle hint, over the field; disabled, so presses go to the field beneath it.
    Row {
        objectName: "chat_search_field_idle_hint"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Theme.spacingMedium)
        visible: field.idle
        enabled: false
        spacing: field.idleHintGap
        AppIcon {
            id: idleIcon
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: field.searchIconSize
            color: Theme.textSecondary
        }
        Label {
            objectName: "chat_search_field_idle_text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - idleIcon.width - parent.spacing)
            text: field.hint
            textFormat: Text.PlainText
            font.pixelSize: field.textSize
            color: Theme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    BusyIndicator {
        id: busy
        objectName: "chat_search_field_loading"
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        width: field.clearIconSize
        height: field.clearIconSize
        padding: 0
        visible: field.loading
        running: visible
    }
    HeaderIconButton {
        id: clearButton
        objectName: "chat_search_field_clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !field.loading && !field.idle && field.clearable
        enabled: field.enabled
        iconName: "cancel"
        iconSize: field.clearIconSize
        color: Theme.textSecondary
        tip: qsTrId("cancel")
        onClicked: field.cleared()
    }
}
