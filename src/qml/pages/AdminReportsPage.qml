pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The administrators' reported messages: one card per report with its quote, the reporter's
// words, "Go to chat" for a joined room and "Handled".
Item {
    id: page
    objectName: "admin_reports_page"

    required property ChatApp app
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    property ReportsPageController controller: app.createReportsPage(page)
    property real pendingReportId: 0
    readonly property int quoteBarWidth: 3
    readonly property int emptyIconSize: 44

    Component.onCompleted: if (controller && gate && gate.granted) controller.reload()
    Component.onDestruction: if (controller) controller.dispose()

    Connections {
        target: page.gate
        function onAccessChanged() {
            if (page.controller && page.gate.granted)
                page.controller.reload()
        }
    }
    Connections {
        target: page.controller
        function onErrorReported(text: string) {
            page.app.showAppMessage(text)
        }
    }

    ChatConfirmDialog {
        id: handledDialog
        title: qsTrId("adminHandled")
        message: qsTrId("adminHandledQuestion")
        okLabel: qsTrId("adminHandled")
        cancelLabel: qsTrId("cancel")
        onConfirmed: page.controller.handle(page.pendingReportId)
    }

    AdminPageFrame {
        anchors.fill: parent
        title: gateStates.gateClosed ? gateStates.closedTitle : qsTrId("adminReportedMessages")
        backRoute: gateStates.gateClosed ? gateStates.closedBackRoute : "/rooms/settings/admin"
        router: page.app.router
        wide: page.wide

        AdminGateStates {
            id: gateStates
            gate: page.gate
            allowed: page.controller !== null && page.controller.allowed
        }

        ColumnLayout {
            anchors.fill: parent
            visible: page.controller !== null && page.controller.allowed
            spacing: Theme.spacingSmall

            ProgressBar {
                Layout.fillWidth: true
                visible: page.controller !== null && page.controller.loading
                indeterminate: true
            }
            AdminErrorPanel {
                Layout.fillWidth: true
                visible: page.controller !== null && page.controller.errorText.length > 0
                text: page.controller ? page.controller.errorText : ""
                onRetry: page.controller.reload()
            }
            Column {
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller !== null && page.controller.empty
                spacing: Theme.spacingSmall
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "outlined_flag"
                    size: page.emptyIconSize
                    color: Theme.textSecondary
                }
                Label {
                    objectName: "admin_reports_none"
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: qsTrId("adminNoReportedMessages")
                }
            }

            ListView {
                id: list
                objectName: "admin_reports_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: Theme.spacingSmall
                model: page.controller ? page.controller.rows : []
                onDragEnded: if (atYBeginning && verticalOvershoot < 0) page.controller.reload()

                delegate: Rectangle {
                    id: card
                    required property reportRow modelData
                    objectName: "report_card_" + modelData.reportId
                    width: list.width
                    implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacingMedium
                    color: Theme.card
                    radius: Theme.spacingSmall

                    ColumnLayout {
                        id: cardColumn
                        x: Theme.spacingMedium
                        y: Theme.spacingMedium
                        width: card.width - 2 * Theme.spacingMedium
                        spacing: Theme.spacingTiny

                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                font.weight: Font.DemiBold
                                text: card.modelData.title
                            }
                            Label {
                                textFormat: Text.PlainText
                                color: Theme.textSecondary
                                text: card.modelData.timeAgo
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: card.modelData.roomName.length > 0
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: card.modelData.roomName
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: card.modelData.quote.length > 0
                            Rectangle {
                                Layout.fillHeight: true
                                implicitWidth: page.quoteBarWidth
                                color: Theme.divider
                            }
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: card.modelData.quote
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: card.modelData.words.length > 0
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            text: card.modelData.words
                        }
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: card.modelData.reporterLine
                        }
                        RowLayout {
                            Layout.alignment: Qt.AlignRight
                            Button {
                                objectName: "report_go_to_chat"
                                visible: card.modelData.canGoToChat
                                flat: true
                                text: qsTrId("adminGoToChat")
                                onClicked: page.controller.goToChat(card.modelData.reportId)
                            }
                            Button {
                                objectName: "report_handled"
                                enabled: !card.modelData.handling
                                text: qsTrId("adminHandled")
                                onClicked: {
                                    page.pendingReportId = card.modelData.reportId
                                    handledDialog.open()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
