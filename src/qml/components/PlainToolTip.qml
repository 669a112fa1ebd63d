import QtQuick
import QtQuick.Controls

// A tooltip that draws its text as written: for names a sender or a server chose, which the
// attached ToolTip would read as markup.
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
