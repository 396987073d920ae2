import QtQuick 2.15
import QtQuick.Controls 2.15
import KeltoManager.UniverseViewController 1.0
import KeltoManager.Theme 1.0

Flickable {
    id: tab

    property int tabIndex: 0
    readonly property int columns: UniverseViewController.universesPerTab / 4
    readonly property real tileWidth: width / columns

    objectName: "universeTab_" + tabIndex
    clip: true
    contentWidth: width
    contentHeight: content.height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: content
        width: tab.width

        Grid {
            columns: tab.columns
            width: parent.width
            height: tab.tileWidth * 4

            Repeater {
                model: UniverseViewController.universesPerTab

                UniverseRectangle {
                    width: tab.tileWidth
                    height: tab.tileWidth
                    tileIndex: index
                    universe: tab.tabIndex * UniverseViewController.universesPerTab + index
                }
            }
        }

        UniverseDetails {
            width: parent.width
            height: Math.max(200, implicitHeight)
        }

        Frame {
            width: parent.width
            height: 300
        }
    }
}
