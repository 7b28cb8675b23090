/*
 * Shows a folder as a tree that is read bit by bit and lets the user pick one file from it.
 * Opening a folder rereads the folders directly below it, and closing it drops what they held. The
 * hidden path column carries the full path of an entry, and folder tests, rereads and the
 * selection go by it. The dialog asks the tree for its current file when Select is pressed and
 * closes only if that file passes the check against the top folder.
 */
#include "widgets/filebrowse.h"

#include "core/styles.h"
#include "platform/sysroot.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ICON_SIZE = 60;
constexpr int BUTTON_GAP = 100;
constexpr int EDGE_GAP = 5;

} // namespace

FileTree::FileTree(const QString& dir, const QString& fileFilter, QWidget* parent,
                   bool includeSubDirs, bool reversed)
    : QTreeWidget(parent), rootDir(dir), fileIcon(QStringLiteral(":/images/file.png")),
      folderClosedIcon(QStringLiteral(":/images/folder-closed.png")),
      folderOpenIcon(QStringLiteral(":/images/folder-open.png")), fileFilter(fileFilter),
      reversed(reversed)
{
    setStyleSheet(tree_styles);
    setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Long names keep their ends, where names of one job's files differ.
    setTextElideMode(Qt::ElideMiddle);
    auto* header = new QTreeWidgetItem({tr("File Name"), tr("Size"), tr("Path")});
    for (int column = NAME_COLUMN; column <= PATH_COLUMN; ++column)
        header->setTextAlignment(column, Qt::AlignCenter);
    setHeaderItem(header);
    hideColumn(PATH_COLUMN);
    if (parent)
        setColumnWidth(NAME_COLUMN, parent->width() * 2 / 3);
    connect(this, &QTreeWidget::itemExpanded, this, &FileTree::expandDirectory);
    connect(this, &QTreeWidget::itemCollapsed, this, &FileTree::contractDirectory);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &FileTree::itemSelected);
    // The branch arrow is too small for a finger: a touch on a folder opens or closes it.
    connect(this, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        // Changing the expanded state emits itemExpanded or itemCollapsed, so a touch runs the
        // same slots as the branch arrow.
        if (IsFolder(item))
            item->setExpanded(!item->isExpanded());
    });

    for (QTreeWidgetItem* item : ListFolder(dir, includeSubDirs)) {
        addTopLevelItem(item);
        // Opening a folder fills only the folders below it, so the contents of the top-level
        // folders have to be read here.
        if (IsFolder(item))
            addChildren(item, item->text(PATH_COLUMN));
    }
}

QString FileTree::GetSizeFormat(qint64 size)
{
    if (size < 1024)
        return QString::number(size);
    // The shift drops the remainder: 2047 bytes give "1KB".
    return QString::number(size >> 10) + QStringLiteral("KB");
}

// The items returned belong to no tree yet; the caller has to add them to one, which then owns
// them.
QList<QTreeWidgetItem*> FileTree::ListFolder(const QString& path, bool withFolders) const
{
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    // AllDirs exempts folders from the name pattern; with Dirs, a folder would have to match it
    // too.
    if (withFolders)
        filters |= QDir::AllDirs;
    // Time puts the newest first, and without DirsFirst folders and files are mixed by age.
    QDir::SortFlags order = QDir::Time;
    if (reversed)
        order |= QDir::Reversed;
    QList<QTreeWidgetItem*> items;
    for (const QFileInfo& entry : QDir(path).entryInfoList({fileFilter}, filters, order)) {
        if (!entry.isDir() && entry.size() == 0) // an empty file is nothing to pick
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(NAME_COLUMN, entry.fileName());
        if (entry.isDir()) {
            item->setIcon(NAME_COLUMN, folderClosedIcon);
        } else {
            item->setIcon(NAME_COLUMN, fileIcon);
            item->setText(SIZE_COLUMN, GetSizeFormat(entry.size()));
            item->setTextAlignment(SIZE_COLUMN, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setText(PATH_COLUMN, entry.absoluteFilePath());
        items.append(item);
    }
    return items;
}

// Asks the file system on each call, so a path that has gone since it was listed is no longer a
// folder.
bool FileTree::IsFolder(const QTreeWidgetItem* item)
{
    return QFileInfo(item->text(PATH_COLUMN)).isDir();
}

void FileTree::addChildren(QTreeWidgetItem* item, const QString& filePath)
{
    item->addChildren(ListFolder(filePath, true));
}

void FileTree::deleteChildren(QTreeWidgetItem* item)
{
    // The children are detached before they are deleted; `item` itself stays in the tree.
    for (QTreeWidgetItem* child : item->takeChildren()) {
        deleteChildren(child);
        delete child;
    }
}

void FileTree::expandDirectory(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (!IsFolder(child))
            continue;
        // Without this a folder whose parent is opened again would list its entries twice. The
        // reread also picks up changes on the disk.
        deleteChildren(child);
        addChildren(child, child->text(PATH_COLUMN));
    }
    item->setIcon(NAME_COLUMN, folderOpenIcon);
}

// Only the level below the children is dropped. The children themselves stay, or the closed folder
// would look empty and could not be opened again.
void FileTree::contractDirectory(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (IsFolder(child))
            deleteChildren(child);
    }
    item->setIcon(NAME_COLUMN, folderClosedIcon);
}

void FileTree::itemSelected()
{
    // Cleared first, so that selecting a folder leaves no earlier file for Select to take.
    currentFile.clear();
    const QTreeWidgetItem* item = currentItem();
    if (item && !IsFolder(item))
        currentFile = item->text(PATH_COLUMN);
}

FileBrowse::FileBrowse(const QString& topdir, QWidget* mainwindow, const QString& filter,
                       QWidget* parent, bool includeSubDirs)
    : QDialog(parent), topDir(topdir), buttons(new QHBoxLayout)
{
    setStyleSheet(joinStyles({dialog_styles, pushbutton_styles, scrollbar_styles}));
    setWindowTitle(tr("File Browse"));
    const int column = mainwindow->width() / 10;
    const int row = mainwindow->height() / 10;
    // Must come before the tree is made, which sizes its name column from this width. A main
    // window 1024 wide gives a column of 102, a dialog of 816 and a name column of 544.
    setGeometry(column, row, 8 * column, 8 * row);

    if (QDir(topdir).exists()) {
        browse = new FileTree(topdir, filter, this, includeSubDirs, false);
        closeButton = new QPushButton(tr("Cancel"), this);
        selectButton = new QPushButton(tr("Select"), this);
        buttons->addSpacing(BUTTON_GAP);
        buttons->addWidget(closeButton);
        buttons->addSpacing(BUTTON_GAP);
        buttons->addWidget(selectButton);
        buttons->addSpacing(BUTTON_GAP);
        layout.addWidget(browse);
        layout.addSpacing(EDGE_GAP);
        layout.addLayout(buttons);
        layout.addSpacing(EDGE_GAP);
        connect(selectButton, &QPushButton::clicked, this, &FileBrowse::SelectFile);
    } else {
        errorLabel = new QLabel(tr("Device not found"), this);
        closeButton = new QPushButton(tr("Close"), this);
        layout.addWidget(errorLabel, 0, Qt::AlignCenter);
        buttons->addWidget(closeButton, 0, Qt::AlignCenter);
        layout.addLayout(buttons);
    }
    connect(closeButton, &QPushButton::clicked, this, &FileBrowse::CancelSelection);
    // The layout is a member, so it is destroyed before the QWidget base and detaches itself
    // there.
    setLayout(&layout);
}

// A link on the medium may lead anywhere: only a file inside the top folder is taken.
void FileBrowse::SelectFile(bool)
{
    const QString file = browse ? browse->GetFileSelected() : QString();
    // A refused choice also clears an earlier one, and the dialog stays open for another try.
    fileSelected = !file.isEmpty() && SysRoot::IsInside(file, topDir) ? file : QString();
    if (!fileSelected.isEmpty())
        done(1);
}

void FileBrowse::CancelSelection(bool)
{
    fileSelected.clear();
    done(0);
}
