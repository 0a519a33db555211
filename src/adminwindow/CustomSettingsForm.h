#pragma once

#include "InputDialog.h"

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct TAppConfig;

// A settings dialog: a list of page names on the left kept in step with the pages on the right,
// and "OK", "Default" and "Cancel" below. A derived dialog builds its page list (a tree widget)
// and pages (a tab widget, each page's tag in the property "tag") as direct children, then calls
// Loaded to arrange them.
class TCustomSettingsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomSettingsForm(QWidget *owner = nullptr);

    virtual void LoadSettings(const TAppConfig &config);
    virtual void StoreSettings(TAppConfig &config);
    // The "Default" button's work for the page with the tag (-1 without pages).
    virtual void ResetDefaults(int tag);
    // Selects every list entry naming the caption, ignoring case ("&&" counts as "&").
    virtual void SelectPage(const QString &caption);
    virtual void SelectPageByTag(int tag);
    // Removes the first list entry naming the caption.
    virtual void RemovePage(const QString &caption);

    void done(int result) override;

    QTreeWidget *pageList() const { return m_list; }
    QTabWidget *pageControl() const { return m_pages; }
    QPushButton *btnOK = nullptr;
    QPushButton *btnDefault = nullptr;
    QPushButton *btnCancel = nullptr;
    TErrorBalloon &errorBalloon() { return m_error; }

    static int pageTag(const QWidget *page);
    // A page caption as the operator reads it: "&&" turned into "&".
    static QString plainCaption(const QString &caption);

protected:
    // Finds the first page list and page control among the direct children and arranges the window.
    void Loaded();
    // Checked on OK only; the default accepts anything.
    virtual TInputError checkSettings() const { return {}; }
    virtual QWidget *settingsField(int) const { return nullptr; }
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void listItemChanged(QTreeWidgetItem *item);
    void pageChanged(int index);
    void btnDefaultClick();

    QTreeWidget *m_list = nullptr;
    QTabWidget *m_pages = nullptr;
    bool m_syncing = false;
    TErrorBalloon m_error;
};
