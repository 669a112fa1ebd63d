pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The approvers' page: colleagues' sign-ins waiting for a decision with their countdown,
// then the recent decisions. Everything it shows comes from its controller.
Item {
    id: page
    objectName: "sign_in_requests_page"

    required property ChatApp app
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    property SignInRequestsPageController controller: app.createSignInRequestsPage(page)

    Component.onCompleted: if (controller) controller.setShown(page.visible)
    onVisibleChanged: if (controller) controller.setShown(page.visible)
    Component.onDestruction: if (controller) controller.dispose()

    Connections {
        target: page.controller
        function onErrorReported(text: string) {
            page.app.showAppMessage(text)
        }
    }

    AdminPageFrame {
        anchors.fill: parent
        title: gateStates.gateClosed ? gateStates.closedTitle
                                     : page.controller ? page.controller.title
                                                       : qsTrId("adminSignInRequests")
        backRoute: gateStates.gateClosed ? gateStates.closedBackRoute : "/rooms/settings/admin"
        router: page.app.router
        wide: page.wide

        AdminGateStates {
            id: gateStates
            gate: page.gate
        }

        Flickable {
            anchors.fill: parent
            visible: page.gate !== null && page.gate.granted
            contentHeight: column.implicitHeight + Theme.spacingXLarge
            clip: true

            Column {
                id: column
                x: Theme.spacingMedium
                width: parent.width - 2 * Theme.spacingMedium
                spacing: Theme.spacingSmall

                ProgressBar {
                    width: parent.width
                    indeterminate: true
                    visible: page.controller !== null && page.controller.loading
                             && page.controller.pending.length === 0
                }
                Column {
                    width: parent.width
                    spacing: Theme.spacingSmall
                    visible: page.controller !== null && page.controller.errorText !== ""
                    Label {
                        objectName: "sign_in_requests_error"
                        width: parent.width
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.error
                        text: page.controller ? page.controller.errorText : ""
                    }
                    Button {
                        text: qsTrId("signInRequestsRetry")
                        onClicked: page.controller.refresh()
                    }
                }
                Column {
                    width: parent.width
                    spacing: Theme.spacingSmall
                    visible: page.controller !== null && page.controller.empty
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "verified_user"
                        size: Theme.iconHuge
                        color: Theme.textSecondary
                    }
                    Label {
                        objectName: "sign_in_requests_empty"
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: page.controller ? page.controller.emptyText : ""
                    }
                }

                Repeater {
                    model: page.controller ? page.controller.pending : []
                    delegate: Rectangle {
                        id: requestCard
                        required property signInRequestRow modelData
                        objectName: "sign_in_request_" + modelData.requestId
                        width: column.width
                        height: cardColumn.implicitHeight + 2 * Theme.spacingRelaxed
                        radius: Theme.radiusLarge
                        color: Theme.card
                        border.color: Theme.outline
                        border.width: 1
                        Column {
                            id: cardColumn
                            x: Theme.spacingRelaxed
                            y: Theme.spacingRelaxed
                            width: parent.width - 2 * Theme.spacingRelaxed
                            spacing: Theme.spacingTiny
                            Row {
                                spacing: Theme.spacingSmall
                                InitialAvatar {
                                    anchors.verticalCenter: parent.verticalCenter
                                    initial: requestCard.modelData.initial
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Label {
                                        textFormat: Text.PlainText
                                        font.weight: Font.DemiBold
                                        text: requestCard.modelData.displayName
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        color: Theme.textSecondary
                                        text: requestCard.modelData.phoneMasked
                                    }
                                }
                            }
                            Label {
                                textFormat: Text.PlainText
                                text: requestCard.modelData.deviceName
                            }
                            Label {
                                textFormat: Text.PlainText
                                color: Theme.textSecondary
                                text: requestCard.modelData.ip
                            }
                            Label {
                                textFormat: Text.PlainText
                                color: Theme.textSecondary
                                text: requestCard.modelData.timeAgo
                            }
                            Label {
                                objectName: "sign_in_request_countdown"
                                textFormat: Text.PlainText
                                font.weight: Font.DemiBold
                                text: requestCard.modelData.countdown
                            }
                            Row {
                                spacing: Theme.spacingSmall
                                Button {
                                    highlighted: true
                                    enabled: requestCard.modelData.canAct
                                    text: page.controller ? page.controller.approveLabel : ""
                                    onClicked: page.controller.approve(requestCard.modelData.requestId)
                                }
                                Button {
                                    flat: true
                                    enabled: requestCard.modelData.canAct
                                    text: page.controller ? page.controller.denyLabel : ""
                                    onClicked: page.controller.deny(requestCard.modelData.requestId)
                                }
                            }
                        }
                    }
                }

                Label {
                    topPadding: Theme.spacingMedium
                    textFormat: Text.PlainText
                    font.weight: Font.Bold
                    text: page.controller ? page.controller.recentHeading : ""
                }
                Repeater {
                    model: page.controller ? page.controller.recent : []
                    delegate: Column {
                        id: decisionRow
                        required property signInDecisionRow modelData
                        width: column.width
                        Label {
                            width: parent.width
                            textFormat: Text.PlainText
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            text: decisionRow.modelData.displayName
                        }
                        Label {
                            width: parent.width
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            wrapMode: Text.Wrap
                            text: decisionRow.modelData.subtitle
                        }
                    }
                }
            }
        }
    }
}
