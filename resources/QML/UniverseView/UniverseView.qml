import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import KeltoManager.UniverseViewController 1.0
import KeltoManager.Theme 1.0

ApplicationWindow {
    id: window
    title: qsTr("Universe View")
    width: 1280
    height: 720
    minimumWidth: 1280
    minimumHeight: 720
    visible: true

    Material.theme: Colors.theme
    Material.primary: Colors.primary
    Material.accent: Colors.accent
    Material.background: Colors.background
    Material.foreground: Colors.foreground

    onClosing: UniverseViewController.deleteWindow()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Above the tabs, so it drives the list by hand rather than as its attached bar.
        ScrollBar {
            id: tabScrollBar
            Layout.fillWidth: true
            orientation: Qt.Horizontal
            policy: ScrollBar.AlwaysOn
            size: tabList.visibleArea.widthRatio
            position: tabList.visibleArea.xPosition
            onPositionChanged: {
                if (active)
                    tabList.contentX = tabList.originX + position * tabList.contentWidth
            }
        }

        // A thousand tab names: a list makes the buttons in view only.
        ListView {
            id: tabList
            objectName: "tabList"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            orientation: ListView.Horizontal
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: UniverseViewController.universeTabList

            highlightFollowsCurrentItem: true
            highlightMoveDuration: 250
            highlightResizeDuration: 250
            highlight: Rectangle {
                color: Colors.highlight
                opacity: 0.5
            }

            onCurrentIndexChanged: {
                pageList.currentIndex = currentIndex
                positionViewAtIndex(currentIndex, ListView.Contain)
            }

            delegate: TabButton {
                objectName: "tabButton_" + index
                text: modelData
                width: Math.max(96, implicitWidth)
                height: tabList.height
                background: Rectangle {
                    color: Colors.surface
                    opacity: 0.5
                }
                onClicked: tabList.currentIndex = index
            }
        }

        // One page per tab; a page builds its tiles only while it is current or beside it.
        ListView {
            id: pageList
            objectName: "pageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            clip: true
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 250
            boundsBehavior: Flickable.StopAtBounds
            model: UniverseViewController.universeTabList.length

            onCurrentIndexChanged: tabList.currentIndex = currentIndex

            delegate: Item {
                width: pageList.width
                height: pageList.height

                Loader {
                    anchors.fill: parent
                    active: Math.abs(index - pageList.currentIndex) <= 1
                    sourceComponent: Component {
                        UniverseTab {
                            tabIndex: index
                        }
                    }
                }
            }
        }
    }
}
