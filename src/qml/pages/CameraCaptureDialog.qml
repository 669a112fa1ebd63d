pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import ZaviVari

// "Take a photo": the camera's picture live, the rear camera where there is one, and the
// shutter. The photo goes to the chat page, which opens the send-file dialog with it. The
// camera runs only while the dialog is open.
AppDialog {
    id: dialog
    objectName: "camera_capture_dialog"

    required property ChatPageController controller
    readonly property real maxWidth: 520
    readonly property real previewHeight: 320

    title: qsTrId("chatTakePhoto")
    width: parent ? Math.min(maxWidth, parent.width - 2 * Theme.spacingXLarge) : maxWidth
    padding: Theme.dialogPadding

    Loader {
        objectName: "camera_capture"
        anchors.fill: parent
        active: dialog.visible
        sourceComponent: ColumnLayout {
            id: capture
            spacing: Theme.spacingMedium
            readonly property int cameraIndex: dialog.controller.rearCameraIndex(
                devices.videoInputs)

            MediaDevices {
                id: devices
            }
            CaptureSession {
                camera: Camera {
                    active: capture.cameraIndex >= 0
                    cameraDevice: capture.cameraIndex >= 0
                                  ? devices.videoInputs[capture.cameraIndex]
                                  : devices.defaultVideoInput
                }
                imageCapture: ImageCapture {
                    id: imageCapture
                    onImageSaved: (requestId, path) => {
                        dialog.controller.sendCameraPhoto(path)
                        dialog.close()
                    }
                }
                videoOutput: output
            }
            VideoOutput {
                id: output
                visible: capture.cameraIndex >= 0
                Layout.fillWidth: true
                Layout.preferredHeight: dialog.previewHeight
            }
            Label {
                visible: capture.cameraIndex < 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId("chatNoCamera")
                color: Theme.textSecondary
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingSmall
                Button {
                    objectName: "camera_capture_cancel"
                    flat: true
                    text: qsTrId("cancel")
                    onClicked: dialog.close()
                }
                Button {
                    objectName: "camera_capture_shutter"
                    highlighted: true
                    text: qsTrId("chatTakePhoto")
                    enabled: imageCapture.readyForCapture
                    onClicked: imageCapture.captureToFile(dialog.controller.cameraPhotoPath())
                }
            }
        }
    }
}
