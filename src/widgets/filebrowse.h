#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>

class QHBoxLayout;
class QLabel;
class QPushButton;

// A folder as a tree, files filtered by one name pattern (empty files left out), newest
// first. Folders are read one level ahead of what is open, so that they show whether they
// can be opened; closing a folder drops what was read below it. Remembers the file (not
// folder) last touched.
class FileTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum Column
    {
        NAME_COLUMN = 0,
        SIZE_COLUMN = 1,
        PATH_COLUMN = 2 // hidden: the full path
    };

    // With `includeSubDirs` false the top level lists only the matching files.
    FileTree(const QString& dir, const QString& fileFilter, QWidget* parent, bool includeSubDirs,
             bool reversed);

    // The path of the file selected; empty when nothing or a folder is selected.
    QString GetFileSelected() const { return currentFile; }

    // Below 1024 the number of bytes, else whole kilobytes followed by "KB".
    static QString GetSizeFormat(qint64 size);

    // Adds one item per entry of the folder `filePath` under `item`.
    void addChildren(QTreeWidgetItem* item, const QString& filePath);
    void deleteChildren(QTreeWidgetItem* item);

public slots:
    void expandDirectory(QTreeWidgetItem* item);
    void contractDirectory(QTreeWidgetItem* item);
    void itemSelected();

private:
    QList<QTreeWidgetItem*> ListFolder(const QString& path, bool withFolders) const;
    static bool IsFolder(const QTreeWidgetItem* item);

    QString rootDir;
    QIcon fileIcon;
    QIcon folderClosedIcon;
    QIcon folderOpenIcon;
    QString currentFile;
    QString fileFilter;
    bool reversed;
};

// The dialog that picks one file from a folder tree with Select and Cancel; a folder that
// does not exist gives "Device not found" and Close. Placed at a tenth of `mainwindow`'s
// size from its corner, eight tenths wide and high.
class FileBrowse : public QDialog
{
    Q_OBJECT

public:
    FileBrowse(const QString& topdir, QWidget* mainwindow, const QString& filter, QWidget* parent,
               bool includeSubDirs);

    // The file chosen; empty after Cancel or Close.
    QString FileSelected() const { return fileSelected; }
    FileTree* Tree() const { return browse; }

public slots:
    // Closes accepted when a file inside the top folder is selected, else stays open.
    void SelectFile(bool checked = false);
    void CancelSelection(bool checked = false);

private:
    QVBoxLayout layout;
    QString topDir;
    FileTree* browse = nullptr;
    QHBoxLayout* buttons;
    QPushButton* selectButton = nullptr;
    QPushButton* closeButton;
    QLabel* errorLabel = nullptr;
    QString fileSelected;
};
