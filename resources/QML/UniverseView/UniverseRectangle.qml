import QtQuick 2.15
import QtQuick.Controls 2.15
import KeltoManager.UniverseViewController 1.0
import KeltoManager.Theme 1.0

// One universe: its number, an activity dot and the sources per protocol. The figures are
// samples until the protocols feed the window.
Rectangle {
    id: tile

    property int universe: 0
    property int tileIndex: 0
    property bool interactive: true

    readonly property bool activeUniverse: tileIndex % 7 === 0
    readonly property int sacnCount: activeUniverse ? 3 * tileIndex : 0
    readonly property int artnetCount: activeUniverse ? 2 * tileIndex : 0
    readonly property int rttrplCount: activeUniverse ? tileIndex : 0
    readonly property int rdmCount: activeUniverse ? tileIndex : 0

    objectName: interactive ? "universeTile_" + universe : "detailTile"
    radius: 4
    border.width: 1
    border.color: activeUniverse ? (mouse.containsMouse ? Colors.green : Colors.weak_green)
                                 : (mouse.containsMouse ? Colors.red : Colors.weak_red)
    color: activeUniverse ? (mouse.containsMouse ? Qt.lighter(Colors.very_dark_green, 1.6) : Colors.very_dark_green)
                          : (mouse.containsMouse ? Colors.weaker_red : Colors.very_dark_red)

    Label {
        objectName: "universeNumber"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 4
        text: tile.universe
        font.bold: true
        color: Colors.text_white
    }

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: 10
        height: 10
        radius: 5
        color: tile.activeUniverse ? Colors.green : Colors.red
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4

        Repeater {
            model: [
                { "name": "sACN", "count": tile.sacnCount },
                { "name": "Art-Net", "count": tile.artnetCount },
                { "name": "RTTrPL", "count": tile.rttrplCount },
                { "name": "RDM Devs.", "count": tile.rdmCount }
            ]

            Item {
                width: parent.width
                height: visible ? countLabel.implicitHeight : 0
                visible: modelData.count > 0

                Label {
                    anchors.left: parent.left
                    text: modelData.name
                    font.pixelSize: 10
                    color: Colors.dark_foreground
                }
                Label {
                    id: countLabel
                    anchors.right: parent.right
                    text: modelData.count
                    font.pixelSize: 10
                    color: Colors.text_white
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: tile.interactive
        hoverEnabled: true
        onClicked: UniverseViewController.selectedUniverse = tile.universe
    }
}
