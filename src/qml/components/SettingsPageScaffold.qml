import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The frame of a settings page: the header with the title (and the back button in the
// narrow layout, or always when asked for), then the page's sections in a scrolling list at
// most 640 pixels wide (or as wide as the page asks), centred at the top.
Item {
    id: scaffold

    property string title: ""
    property bool wide: true
    property bool alwaysShowBack: false
    // The back button's label (none: the chevron alone) and whether it may be pressed.
    property alias backLabel: header.backLabel
    property alias backEnabled: header.backEnabled
    property alias backButtonName: header.backButtonName
    property alias backButtonCloses: header.backButtonCloses
    // The settings home has no header in the narrow layout.
    property bool headerShown: true
    // Views at the end of the header.
    property alias actions: header.trailing
    // A page that can load again: pulling the list down past its top asks for it
    // (refreshRequested).
    property bool refreshable: false
    // The sections, top to bottom.
    default property alias content: body.data
    property int maxListWidth: 640
    // The narrow layout leaves room below the list for the floating navigation bar.
    readonly property int narrowBottomRoom: 120

    signal backRequested()
    signal refreshRequested()

    // Scrolls the list so that the item, one of the page's rows, is in view.
    function revealItem(item) {
        const top = item.mapToItem(body, 0, 0).y + body.y
        list.contentY = Math.max(0, Math.min(top, list.contentHeight - list.height))
    }

    SheetHeader {
        id: header
        objectName: "settings_page_header"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: scaffold.headerShown
        height: visible ? implicitHeight : 0
        title: scaffold.title
        titleMaximumLines: scaffold.wide ? 2 : 1
        showBackButton: !scaffold.wide || scaffold.alwaysShowBack
        onBackRequested: scaffold.backRequested()
    }

    Flickable {
        id: list
        objectName: "settings_page_list"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + Theme.spacingLarge
                       + (scaffold.wide ? Theme.spacingLarge : scaffold.narrowBottomRoom)
        boundsBehavior: scaffold.refreshable ? Flickable.DragOverBounds : Flickable.StopAtBounds
        onDragEnded: {
            if (scaffold.refreshable && atYBeginning && verticalOvershoot < 0)
                scaffold.refreshRequested()
        }
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            objectName: "settings_page_content"
            y: Theme.spacingSmall
            width: Math.min(list.width - 2 * Theme.spacingLarge, scaffold.maxListWidth)
            x: (list.width - width) / 2
            spacing: Theme.spacingXLarge
        }
    }
}
