import QtQuick
import QtQuick.Controls
import ZaviVari

// What an administration page's frame holds until the area's gate and the page let the
// viewer in: a progress circle while the company server is asked who the viewer is, its
// failure with "Try again" (which asks again, forced), or "Owners and admins only". The
// page's own content shows only while `open`.
Item {
    id: states

    property AdminConsoleGate gate: null
    // Whom the page serves among those the gate lets in (the administrators' pages:
    // administrators only).
    property bool allowed: gate !== null && gate.granted
    // The gate itself is still deciding or keeps the viewer out: the frame then reads
    // "Manage system" and leads back to the settings.
    readonly property bool gateClosed: gate === null || !gate.granted
    readonly property bool open: !gateClosed && allowed
    readonly property string closedTitle: qsTrId("adminManageSystem")
    readonly property string closedBackRoute: "/rooms/settings"

    anchors.fill: parent
    visible: !open

    BusyIndicator {
        objectName: "admin_gate_checking"
        anchors.centerIn: parent
        visible: states.gate !== null && states.gate.checking
        running: visible
    }

    AdminErrorPanel {
        objectName: "admin_gate_failed"
        anchors.centerIn: parent
        width: parent.width
        visible: states.gate !== null && states.gate.failed
        onRetry: states.gate.retry()
    }

    Label {
        objectName: "admin_gate_denied"
        anchors.centerIn: parent
        visible: states.gate === null || (!states.gate.checking && !states.gate.failed
                                          && !states.open)
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: qsTrId("adminOwnersAndAdminsOnly")
    }
}
