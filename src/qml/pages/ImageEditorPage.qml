pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The image editor over the page it is opened on: crop, turn and mirror in crop mode, strokes in draw
// mode. Everything it shows and does is the editor controller's; it closes when the editor
// has finished (saved, nothing changed, or left).
Popup {
    id: page
    objectName: "image_editor_page"

    required property ImageEditorController editor
    readonly property real handleSize: 24
    readonly property real swatchSize: 32
    readonly property real swatchChosenBorder: 3
    readonly property real brokenIconSize: 64
    readonly property real sliderWidth: 160
    readonly property real frameBorder: 2

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    onAboutToHide: editor.cancel()

    Connections {
        target: page.editor
        function onFinished(bytes: var) {
            page.close()
        }
    }

    background: Rectangle {
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingSmall
            spacing: Theme.spacingSmall
            ToolButton {
                objectName: "image_editor_cancel"
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                Accessible.name: qsTrId("cancel")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("cancel")
                contentItem: AppIcon {
                    name: "close"
                }
                onClicked: page.editor.cancel()
            }
            Label {
                Layout.fillWidth: true
                text: qsTrId("imageEditorTitle")
                font.weight: 600
                font.pixelSize: Theme.textTitle
                elide: Label.ElideRight
            }
            BusyIndicator {
                visible: page.editor.saving
                running: visible
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
            }
            Button {
                objectName: "image_editor_save"
                visible: !page.editor.saving
                enabled: page.editor.decoded
                text: qsTrId("imageEditorSave")
                onClicked: page.editor.save()
            }
        }

        TabBar {
            id: modeBar
            objectName: "image_editor_mode"
            Layout.alignment: Qt.AlignHCenter
            enabled: !page.editor.saving
            currentIndex: page.editor.mode === ImageEditorMode.Draw ? 1 : 0
            TabButton {
                objectName: "image_editor_mode_crop"
                text: qsTrId("imageEditorCrop")
                width: implicitWidth
                onClicked: page.editor.mode = ImageEditorMode.Crop
            }
            TabButton {
                objectName: "image_editor_mode_draw"
                text: qsTrId("imageEditorDraw")
                width: implicitWidth
                onClicked: page.editor.mode = ImageEditorMode.Draw
            }
        }

        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            BusyIndicator {
                anchors.centerIn: parent
                running: !page.editor.decoded && !page.editor.failed
                visible: running
            }

            ColumnLayout {
                objectName: "image_editor_error"
                anchors.centerIn: parent
                visible: page.editor.failed
                spacing: Theme.spacingSmall
                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "broken_image"
                    size: page.brokenIconSize
                    color: Theme.textSecondary
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: page.editor.errorText
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                }
            }

            ImageEditorCanvas {
                id: canvas
                objectName: "image_editor_canvas"
                anchors.fill: parent
                anchors.margins: Theme.spacingLarge
                visible: page.editor.decoded
                editor: page.editor
            }

            // The crop frame over the picture, with a scrim outside it and a handle at each
            // corner; the handles report normalised points of the shown picture.
            Item {
                id: cropLayer
                objectName: "image_editor_crop"
                visible: page.editor.decoded && page.editor.mode === ImageEditorMode.Crop
                x: canvas.x + canvas.imageRect.x
                y: canvas.y + canvas.imageRect.y
                width: canvas.imageRect.width
                height: canvas.imageRect.height

                readonly property rect frame: Qt.rect(page.editor.shownCrop.x * width,
                                                      page.editor.shownCrop.y * height,
                                                      page.editor.shownCrop.width * width,
                                                      page.editor.shownCrop.height * height)

                Rectangle {
                    x: 0
                    y: 0
                    width: parent.width
                    height: cropLayer.frame.y
                    color: Theme.mediaScrim
                }
                Rectangle {
                    x: 0
                    y: cropLayer.frame.y + cropLayer.frame.height
                    width: parent.width
                    height: parent.height - y
                    color: Theme.mediaScrim
                }
                Rectangle {
                    x: 0
                    y: cropLayer.frame.y
                    width: cropLayer.frame.x
                    height: cropLayer.frame.height
                    color: Theme.mediaScrim
                }
                Rectangle {
                    x: cropLayer.frame.x + cropLayer.frame.width
                    y: cropLayer.frame.y
                    width: parent.width - x
                    height: cropLayer.frame.height
                    color: Theme.mediaScrim
                }
                Rectangle {
                    x: cropLayer.frame.x
                    y: cropLayer.frame.y
                    width: cropLayer.frame.width
                    height: cropLayer.frame.height
                    color: "transparent"
                    border.width: page.frameBorder
                    border.color: Theme.onAccent
                }

                Repeater {
                    model: 4
                    delegate: Rectangle {
                        id: handle
                        required property int index
                        readonly property bool atLeft: index === 0 || index === 3
                        readonly property bool atTop: index === 0 || index === 1
                        objectName: "image_editor_crop_handle_" + index
                        width: page.handleSize
                        height: page.handleSize
                        radius: width / 2
                        color: Theme.onAccent
                        border.color: Theme.accent
                        border.width: page.frameBorder
                        x: (atLeft ? cropLayer.frame.x : cropLayer.frame.x + cropLayer.frame.width)
                           - width / 2
                        y: (atTop ? cropLayer.frame.y : cropLayer.frame.y + cropLayer.frame.height)
                           - height / 2

                        MouseArea {
                            anchors.fill: parent
                            enabled: !page.editor.saving
                            preventStealing: true
                            onPositionChanged: (mouse) => {
                                const p = mapToItem(cropLayer, mouse.x, mouse.y)
                                page.editor.moveShownCropCorner(handle.index,
                                                                p.x / cropLayer.width,
                                                                p.y / cropLayer.height)
                            }
                        }
                    }
                }
            }
        }

        // Crop mode's tools: the turns and the mirror.
        RowLayout {
            objectName: "image_editor_crop_tools"
            visible: page.editor.mode === ImageEditorMode.Crop
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.spacingSmall
            spacing: Theme.spacingSmall
            ToolButton {
                objectName: "image_editor_rotate_left"
                enabled: page.editor.decoded && !page.editor.saving
                text: qsTrId("imageEditorRotateLeft")
                contentItem: RowLayout {
                    AppIcon { name: "rotate_left" }
                    Label { text: qsTrId("imageEditorRotateLeft") }
                }
                onClicked: page.editor.rotateLeft()
            }
            ToolButton {
                objectName: "image_editor_rotate_right"
                enabled: page.editor.decoded && !page.editor.saving
                text: qsTrId("imageEditorRotateRight")
                contentItem: RowLayout {
                    AppIcon { name: "rotate_right" }
                    Label { text: qsTrId("imageEditorRotateRight") }
                }
                onClicked: page.editor.rotateRight()
            }
            ToolButton {
                objectName: "image_editor_mirror"
                enabled: page.editor.decoded && !page.editor.saving
                checkable: true
                checked: page.editor.mirrored
                text: qsTrId("imageEditorMirror")
                contentItem: RowLayout {
                    AppIcon {
                        name: "flip"
                        color: page.editor.mirrored ? Theme.accent : Theme.textPrimary
                    }
                    Label {
                        text: qsTrId("imageEditorMirror")
                        color: page.editor.mirrored ? Theme.accent : Theme.textPrimary
                    }
                }
                onClicked: page.editor.toggleMirror()
            }
        }

        // Draw mode's tools: brush or eraser, the width, undo, clear and the palette.
        Flow {
            objectName: "image_editor_draw_tools"
            visible: page.editor.mode === ImageEditorMode.Draw
            Layout.fillWidth: true
            Layout.margins: Theme.spacingSmall
            spacing: Theme.spacingSmall
            ToolButton {
                objectName: "image_editor_brush"
                checkable: true
                checked: !page.editor.eraser
                text: qsTrId("imageEditorDraw")
                onClicked: page.editor.eraser = false
            }
            ToolButton {
                objectName: "image_editor_eraser"
                checkable: true
                checked: page.editor.eraser
                text: qsTrId("imageEditorEraser")
                onClicked: page.editor.eraser = true
            }
            Slider {
                objectName: "image_editor_width"
                width: page.sliderWidth
                from: 1
                to: 30
                stepSize: 1
                value: page.editor.brushWidth
                onMoved: page.editor.brushWidth = value
            }
            ToolButton {
                objectName: "image_editor_undo"
                enabled: page.editor.hasStrokes && !page.editor.saving
                text: qsTrId("imageEditorUndo")
                onClicked: page.editor.undo()
            }
            ToolButton {
                objectName: "image_editor_clear"
                enabled: page.editor.hasStrokes && !page.editor.saving
                text: qsTrId("imageEditorClear")
                onClicked: page.editor.clear()
            }
            Repeater {
                model: page.editor.palette
                delegate: Rectangle {
                    id: swatch
                    required property int index
                    required property color modelData
                    readonly property bool chosen: !page.editor.eraser
                                                   && Qt.colorEqual(page.editor.brushColor,
                                                                    modelData)
                    objectName: "image_editor_color_" + index
                    width: page.swatchSize
                    height: page.swatchSize
                    radius: width / 2
                    color: modelData
                    border.width: chosen ? page.swatchChosenBorder : 1
                    border.color: chosen ? Theme.primary : Theme.outline
                    TapHandler {
                        onTapped: page.editor.chooseColor(swatch.modelData)
                    }
                }
            }
        }
    }
}
