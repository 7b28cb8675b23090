#pragma once

#include "widgets/popupdialog.h"

#include <QFileInfo>
#include <QList>
#include <QString>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// Offers the storage media of a list as radio buttons (Front USB, Back USB, Internal
// Storage, recognised by their mount paths; others are left out) and gives the mount path
// of the one chosen. The first medium offered starts checked.
class SelectMediaDialog : public PopupDialog
{
    Q_OBJECT

public:
    // Room for this many media; further ones are not offered.
    static const int MAX_MEDIA = 5;

    SelectMediaDialog(const QList<QFileInfo>& mediaInfo, QWidget* parent);

    // The path of the medium checked; empty when none is offered.
    QString SelectedPath() const;
    QRadioButton* MediaButton(int index) const;
    int MediaCount() const { return mediaCount; }

public slots:
    void MediaButtonSelected(bool checked);
    void MediaSelected(bool checked = false);
    void CancelSelected(bool checked = false);

private:
    QGroupBox* mediaGroup;
    QVBoxLayout* mediaLayout;
    QRadioButton* mediaButton[MAX_MEDIA] = {};
    QPushButton* selectButton;
    QPushButton* cancelButton;
    int mediaCount = 0;
    int mediaSelected = MAX_MEDIA;
    QString mediaPath[MAX_MEDIA];
};
