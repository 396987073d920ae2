#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;
class QTimer;

namespace KeltoManager::UI {

class USBListRows;

// The window in which the user opens and closes USB DMX/RDM interfaces, each in one of three
// modes. It shows the process-wide rows, refreshes them every 2000 ms, and deletes itself
// when closed; open interfaces keep running.
class UIUSBList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 2000;

    explicit UIUSBList(USBListRows& rows, QWidget* parent = nullptr);
    ~UIUSBList() override;

    QTableWidget* table() const { return usbListUI; }
    QPushButton* refreshButton() const { return refresh; }
    QTimer* refreshTimer() const { return timer; }

public Q_SLOTS:
    // A click on any column opens or closes the row's interface.
    void USBSelectionChanged(int row, int column);
    void USBRefresh();

private:
    void buildForm();
    // Makes the table show the rows: drops table rows whose port left, appends new ones,
    // and paints every row by its interface's state.
    void SyncRows();
    void appendTableRow(int index);
    void paintRow(int index);
    void openFailed(const QString& serialNumber);

    USBListRows& rows;
    QPushButton* refresh = nullptr;
    QTableWidget* usbListUI = nullptr;
    QTimer* const timer;
};

} // namespace KeltoManager::UI
