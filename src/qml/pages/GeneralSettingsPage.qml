pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The General page: message text size with a live preview, the chat wallpaper, the theme and
// the send key.
Item {
    id: page
    objectName: "general_settings_page"

    required property ChatApp app
    property bool wide: true
    readonly property GeneralSettingsController controller: app.createGeneralSettingsPage(page)
    readonly property int previewRadius: 16
    readonly property int bubbleRadius: 18
    readonly property real bubbleWidthShare: 0.82
    readonly property int baseTextSize: 16
    readonly property int tileSize: 48
    readonly property int tileRadius: 14
    readonly property int tileBorder: 2

    signal backRequested()

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        title: qsTrId("settingsGeneral")
        onBackRequested: page.backRequested()

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("textSizeTitle")

            Item {
                objectName: "text_size_preview"
                height: previewColumn.implicitHeight + 2 * Theme.spacingLarge
                ChatWallpaperTile {
                    anchors.fill: parent
                    colors: page.controller.wallpaperColors
                    pattern: page.controller.wallpaper === "pattern"
                    radius: page.previewRadius
                }
                Column {
                    id: previewColumn
                    anchors.fill: parent
                    anchors.margins: Theme.spacingLarge
                    spacing: Theme.spacingMedium
                    Rectangle {
                        width: parent.width * page.bubbleWidthShare
                        height: incoming.implicitHeight + 2 * Theme.spacingMedium
                        radius: page.bubbleRadius
                        color: Theme.otherBubble
                        Label {
                            id: incoming
                            objectName: "text_size_preview_incoming"
                            anchors.fill: parent
                            anchors.margins: Theme.spacingMedium
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: page.controller.textSize
                            color: Theme.textPrimary
                            text: qsTrId("textSizePreviewIncoming")
                        }
                    }
                    Rectangle {
                        x: parent.width - width
                        width: parent.width * page.bubbleWidthShare
                        height: outgoing.implicitHeight + 2 * Theme.spacingMedium
                        radius: page.bubbleRadius
                        color: Theme.ownBubble
                        Label {
                            id: outgoing
                            anchors.fill: parent
                            anchors.margins: Theme.spacingMedium
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: page.controller.textSize
                            color: Theme.textPrimary
                            text: qsTrId("textSizePreviewOutgoing")
                        }
                    }
                }
            }
            SettingsTile {
                objectName: "text_size_row"
                wide: page.wide
                hasAction: false
                iconName: "text_fields"
                title: qsTrId("textSizeTitle")
                trailingText: String(page.controller.textSizeShown)
            }
            Slider {
                id: textSizeSlider
                objectName: "text_size_slider"
                from: page.controller.minTextSize
                to: page.controller.maxTextSize
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: page.controller.textSize
                leftPadding: Theme.spacingLarge
                rightPadding: Theme.spacingLarge
                onMoved: page.controller.setTextSize(value)
                onPressedChanged: {
                    if (!pressed)
                        page.controller.storeTextSize(value)
                }
                // The size under the handle while it moves.
                ToolTip {
                    objectName: "text_size_slider_label"
                    parent: textSizeSlider.handle
                    visible: textSizeSlider.pressed
                    text: String(page.controller.textSizeShown)
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("chatWallpaperTitle")
            Flickable {
                height: page.tileSize + 2 * Theme.spacingMedium
                contentWidth: tiles.implicitWidth + 2 * Theme.spacingLarge
                clip: true
                Row {
                    id: tiles
                    x: Theme.spacingLarge
                    y: Theme.spacingMedium
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: page.controller.wallpaperTiles
                        delegate: Item {
                            id: wallpaperTile
                            required property wallpaperTile modelData
                            objectName: "wallpaper_tile_" + modelData.name
                            width: page.tileSize
                            height: page.tileSize
                            Accessible.name: modelData.label
                            Accessible.role: Accessible.Button
                            ChatWallpaperTile {
                                anchors.fill: parent
                                colors: wallpaperTile.modelData.colors
                                pattern: wallpaperTile.modelData.pattern
                                radius: page.tileRadius
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: page.tileRadius
                                color: "transparent"
                                border.width: page.tileBorder
                                border.color: wallpaperTile.modelData.selected ? Theme.primary
                                                                               : Theme.divider
                            }
                            AppIcon {
                                anchors.centerIn: parent
                                visible: wallpaperTile.modelData.selected
                                name: "check_circle"
                                color: Theme.primary
                            }
                            TapHandler {
                                onTapped: page.controller.setWallpaper(wallpaperTile.modelData.name)
                            }
                        }
                    }
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("appearanceTitle")
            Repeater {
                model: [
                    { mode: "system", icon: "brightness_auto", name: qsTrId("themeSystem") },
                    { mode: "light", icon: "light_mode", name: qsTrId("themeLight") },
                    { mode: "dark", icon: "dark_mode", name: qsTrId("themeDark") }
                ]
                delegate: SettingsTile {
                    id: themeRow
                    // A record of the list above.
                    required property var modelData
                    objectName: "theme_row_" + modelData.mode
                    wide: page.wide
                    iconName: modelData.icon
                    title: modelData.name
                    trailingItem: AppIcon {
                        name: "check"
                        size: Theme.iconMedium
                        color: Theme.primary
                        opacity: page.controller.themeMode === themeRow.modelData.mode ? 1 : 0
                    }
                    onActivated: page.controller.setThemeMode(modelData.mode)
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("keyboardTitle")
            Repeater {
                model: [
                    { enter: true, name: qsTrId("sendWithEnter"), hint: qsTrId("sendWithEnterSubtitle") },
                    { enter: false, name: page.controller.modifierSendTitle,
                      hint: qsTrId("sendWithModifierSubtitle") }
                ]
                delegate: SettingsTile {
                    id: keyRow
                    // A record of the list above.
                    required property var modelData
                    objectName: "send_key_row_" + (modelData.enter ? "enter" : "modifier")
                    wide: page.wide
                    iconName: "keyboard_return"
                    title: modelData.name
                    subtitle: modelData.hint
                    trailingItem: RadioButton {
                        checked: page.controller.sendOnEnter === keyRow.modelData.enter
                        onToggled: page.controller.setSendOnEnter(keyRow.modelData.enter)
                    }
                    onActivated: page.controller.setSendOnEnter(modelData.enter)
                }
            }
        }
    }
}
