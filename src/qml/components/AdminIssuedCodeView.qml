pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A sign-in ID and code shown once, with Copy; a new account also has "Delete this account",
// asked first.
ColumnLayout {
    id: root

    // Where a failure is shown; none in a view of its own.
    property ChatApp app: null
    property IssuedCodeView view: null
    // The account was deleted again; the dialog closes.
    signal finished()

    spacing: Theme.spacingSmall

    Connections {
        target: root.view
        function onDeleted() {
            root.finished()
        }
        function onErrorReported(text: string) {
            if (root.app)
                root.app.showAppMessage(text)
        }
    }

    ChatConfirmDialog {
        id: deleteQuestion
        objectName: "employee_delete_question"
        title: qsTrId("adminDeleteThisAccount")
        message: root.view ? qsTrId("adminDeactivateQuestion").arg(root.view.loginId) : ""
        okLabel: qsTrId("adminDeleteThisAccount")
        cancelLabel: qsTrId("cancel")
        destructive: true
        okObjectName: "employee_delete_confirm"
        onConfirmed: if (root.view) root.view.deleteAccount()
    }

    Label {
        textFormat: Text.PlainText
        text: qsTrId("adminId")
    }
    TextEdit {
        objectName: "employee_credentials_id"
        readOnly: true
        selectByMouse: true
        textFormat: Text.PlainText
        color: Theme.textPrimary
        text: root.view ? root.view.loginId : ""
    }
    Flow {
        Layout.fillWidth: true
        visible: root.view !== null && root.view.chips.length > 0
        spacing: 4
        Repeater {
            model: root.view ? root.view.chips : []
            delegate: LabelChip {
                required property string modelData
                text: modelData
            }
        }
    }
    Label {
        textFormat: Text.PlainText
        text: qsTrId("adminCode")
    }
    TextEdit {
        objectName: "employee_credentials_code"
        readOnly: true
        selectByMouse: true
        textFormat: Text.PlainText
        color: Theme.textPrimary
        text: root.view ? root.view.code : ""
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: qsTrId("adminCodeShownOnce")
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "employee_delete_created"
            visible: root.view !== null && root.view.canDelete
            enabled: root.view !== null && !root.view.deleting
            flat: true
            palette.buttonText: Theme.error
            text: qsTrId("adminDeleteThisAccount")
            onClicked: deleteQuestion.ask()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "employee_credentials_copy"
            highlighted: true
            text: qsTrId("adminCopy")
            onClicked: if (root.view) root.view.copy()
        }
    }
}
