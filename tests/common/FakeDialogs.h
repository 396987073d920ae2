#pragma once

#include "UI/MessageBoxes/Dialogs.h"

#include <QList>

#include <functional>

namespace KeltoTest {

// One dialog a window asked for.
struct DialogRequest {
    QString kind; // "folder", "files", "file", "save" or "question"
    QWidget* parent = nullptr;
    QString caption;
    QString text; // start folder or name; the question's text
    QString filter;
    QFileDialog::Options options;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// One box shown.
struct ShownBox {
    QString kind; // "critical", "information" or "warning"
    QString title;
    QString text;
};

// Answers dialogs from queues while it lives; a dialog with no answer queued is cancelled
// (empty path, no files, NoButton). Records every request, and every box apart.
class FakeDialogs : public KeltoManager::UI::I_Dialogs {
public:
    FakeDialogs() { KeltoManager::UI::Dialogs::setHandler(this); }
    ~FakeDialogs() override { KeltoManager::UI::Dialogs::setHandler(nullptr); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    using BoxHook = std::function<void(const QString& title, const QString& text)>;

    void critical(const QString& title, const QString& text) override { shown(QStringLiteral("critical"), onCritical, title, text); }
    void information(const QString& title, const QString& text) override
    {
        shown(QStringLiteral("information"), onInformation, title, text);
    }
    void warning(const QString& title, const QString& text) override { shown(QStringLiteral("warning"), onWarning, title, text); }

    QString existingDirectory(QWidget* parent, const QString& caption, const QString& folder, QFileDialog::Options options) override
    {
        requests.append({ QStringLiteral("folder"), parent, caption, folder, QString(), options, {} });
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        requests.append({ QStringLiteral("files"), parent, caption, folder, filter, {}, {} });
        return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        requests.append({ QStringLiteral("file"), parent, caption, folder, filter, {}, {} });
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& startName, const QString& filter) override
    {
        requests.append({ QStringLiteral("save"), parent, caption, startName, filter, {}, {} });
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        requests.append({ QStringLiteral("question"), parent, title, text, QString(), {}, buttons, defaultButton });
        return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
    }

    QStringList kinds() const
    {
        QStringList names;
        for (const DialogRequest& request : requests)
            names.append(request.kind);
        return names;
    }

    QStringList folders;
    QList<QStringList> fileLists;
    QStringList files; // answers of the single open and save dialogs
    QList<QMessageBox::StandardButton> answers;
    QList<DialogRequest> requests;
    QList<ShownBox> boxes;
    // Told of each box of their kind as it shows.
    BoxHook onCritical;
    BoxHook onInformation;
    BoxHook onWarning;

private:
    void shown(const QString& kind, const BoxHook& hook, const QString& title, const QString& text)
    {
        boxes.append({ kind, title, text });
        if (hook)
            hook(title, text);
    }
};

} // namespace KeltoTest
