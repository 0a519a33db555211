#pragma once

#include <QDialog>

class QPushButton;
class TIPEdit;

// A small modal dialog around one address entry. The caller sets the caption and edIP's text,
// runs it and reads edIP's text after OK.
class TEditIPForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditIPForm(QWidget *owner = nullptr);

    TIPEdit *edIP = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};
